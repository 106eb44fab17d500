/*
 * Pins how GOST treats a missing key: a zero block encoded in cmECB under no key bytes and under
 * 32 zero bytes gives the same fixed ciphertext.
 */
#include "ciphers/gost.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Gost() { return TCipher_Gost::StaticClass(); }

std::string EcbOf(const Bytes& key, const Bytes& block) { return testing::EcbOf(Gost(), key, block); }

TEST(Gost, AnEmptyKeyIsTheAllZeroKey) {
  EXPECT_EQ(EcbOf({}, Bytes(8)), "c9fdc2a6e20b6112");
  EXPECT_EQ(EcbOf(Bytes(32), Bytes(8)), "c9fdc2a6e20b6112");
}

}  // namespace
}  // namespace vexo
