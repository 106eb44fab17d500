#include "ciphers/square.h"

#include <crypto++/square.h>
#include <gtest/gtest.h>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Square() { return TCipher_Square::StaticClass(); }

TEST(Square, HasTheContextOfItsClass) { testing::ExpectContext(Square(), {"TCipher_Square", 16, 16, 288}); }

TEST(Square, ReproducesThePublishedVectorsInBothDirections) {
  testing::ExpectReproducesVectorFile(Square(), "square.txt");
}

TEST(Square, ReproducesTheKnownAnswer) {
  testing::ExpectKnownAnswer(Square(), "439ca6c467e82e472295668506396ac9182120f74436f1617d1490b1a96856c7");
}

// Length 0 included: the empty key is the all-zero one.
TEST(Square, ShortKeysAreZeroPadded) {
  const Bytes plain = testing::Pattern(16, 9);
  const Bytes key = testing::Pattern(16, 4);
  testing::ExpectShortKeysCodeAsPadded(Square(), plain, key, testing::LengthsBelow(16), testing::ZeroPaddedTo(16));
}

TEST(Square, AgreesWithThePeerOnRandomKeysAndBlocks) {
  testing::TPeerMapping map;
  map.Key = [](const Bytes& key) { return testing::ZeroPadded(key, 16); };
  testing::ExpectAgreesWithPeer<CryptoPP::Square>(Square(), map, 10000, {Bytes(16, 0x00), Bytes(16, 0xFF)});
}

TEST(Square, ChainedAndGroupedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedAndGroupedBlocksFollowTheBlockRule(Square(), 7);  // groups of two and a single block
}

}  // namespace
}  // namespace vexo
