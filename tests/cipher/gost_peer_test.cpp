// GOST against Crypto++'s implementation of the same published algorithm.
#include "ciphers/gost.h"

#include <crypto++/gost.h>
#include <gtest/gtest.h>

#include <random>

#include "cipher_test_util.h"
#include "peer_oracle.h"

namespace vexo {
namespace {

const TCipherClass& Gost() { return TCipher_Gost::StaticClass(); }

// Random keys of 0 to 32 bytes (zero-padded for the peer) and random groups
// of blocks; the decrypting side runs through the multi-block routine.
TEST(Gost, AgreesWithCryptoPPInBothDirections) {
  testing::TPeerCases cases;
  cases.Keys = 2000;  // 10 000 blocks each way
  cases.Seed = 0x6057;
  cases.KeyLength = [](std::mt19937_64& random) -> std::size_t { return random() % 33; };
  cases.Blocks = [](std::mt19937_64&) -> std::size_t { return 5; };
  testing::TPeerMapping map;
  map.Key = testing::ZeroPaddedTo(32);
  testing::ExpectAgreesWithPeer<CryptoPP::GOST>(Gost(), map, cases);
}

}  // namespace
}  // namespace vexo
