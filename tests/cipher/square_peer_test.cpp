// Square against Crypto++'s implementation of the same published algorithm.
#include "ciphers/square.h"

#include <crypto++/square.h>
#include <gtest/gtest.h>

#include "cipher_test_util.h"
#include "peer_oracle.h"

namespace vexo {
namespace {

const TCipherClass& Square() { return TCipher_Square::StaticClass(); }

TEST(Square, AgreesWithThePeerOnRandomKeysAndBlocks) {
  testing::TPeerMapping map;
  map.Key = [](const Bytes& key) { return testing::ZeroPadded(key, 16); };
  testing::ExpectAgreesWithPeer<CryptoPP::Square>(Square(), map, 10000, {Bytes(16, 0x00), Bytes(16, 0xFF)});
}

}  // namespace
}  // namespace vexo
