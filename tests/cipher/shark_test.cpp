#include "ciphers/shark.h"

#include <gtest/gtest.h>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Shark() { return TCipher_Shark::StaticClass(); }

// The published algorithm cycles its key from byte 0 and reads its block as
// a big-endian value; the class walks its zero-padded key from byte 1 and
// reads a little-endian block.
Bytes ClassKeyOf(const Bytes& published) {
  Bytes key = published;
  std::rotate(key.begin(), key.end() - 1, key.end());
  return key;
}

TEST(Shark, ReproducesThePublishedVectorsThroughItsByteOrders) {
  testing::ExpectReproducesVectorFile(Shark(), "shark.txt", ClassKeyOf, testing::Reversed);
}

TEST(Shark, InverseMixFollowsFieldArithmetic) {
  EXPECT_EQ(TCipher_Shark::InverseMix(0), 0u);
  // A single 1 at byte position j (position 0 the most significant) gives
  // column j of the inverse mixing matrix.
  EXPECT_EQ(TCipher_Shark::InverseMix(0x0100000000000000), 0xE75302A2FC24A156u);
  EXPECT_EQ(TCipher_Shark::InverseMix(0x0000000000000001), 0x416852A2710EA571u);
  // Linear over the field: the mix of a sum is the sum of the mixes.
  const std::uint64_t a = 0x0123456789ABCDEF, b = 0xF00DFACE00C0FFEE;
  EXPECT_EQ(TCipher_Shark::InverseMix(a ^ b), TCipher_Shark::InverseMix(a) ^ TCipher_Shark::InverseMix(b));
}

TEST(Shark, ChainedAndGroupedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedAndGroupedBlocksFollowTheBlockRule(Shark(), 11);  // groups of four and single blocks
}

}  // namespace
}  // namespace vexo
