// SHARK against Crypto++'s implementation of the same published algorithm.
#include "ciphers/shark.h"

#include <crypto++/shark.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cipher_test_util.h"
#include "peer_oracle.h"

namespace vexo {
namespace {

const TCipherClass& Shark() { return TCipher_Shark::StaticClass(); }

// The published algorithm cycles its key from byte 0 and reads its block as
// a big-endian value; the class walks its zero-padded key from byte 1 and
// reads a little-endian block.
Bytes PublishedKeyOf(const Bytes& key) {
  Bytes padded = testing::ZeroPadded(key, 16);
  std::rotate(padded.begin(), padded.begin() + 1, padded.end());
  return padded;
}

TEST(Shark, AgreesWithThePeerOnRandomKeysAndBlocks) {
  testing::TPeerMapping map;
  map.Key = PublishedKeyOf;
  map.Block = testing::Reversed;
  testing::ExpectAgreesWithPeer<CryptoPP::SHARK>(Shark(), map, 10000, {Bytes(16, 0x00), Bytes(16, 0xFF)});
}

}  // namespace
}  // namespace vexo
