// The Square-based hash: its known answer, its padding, and the feed-forward
// from the object's block buffer that makes its digest depend on the split.
#include "hash/square_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hash_test_util.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;
using testing::PatternText;

constexpr const char* KnownAnswer = "808f35ea00a7773337ce559826ddb324";

class TSquareProbe : public THash_Square {
 public:
  void Transform(const std::uint8_t* block) override {
    ++Transforms;
    std::memcpy(LastBlock, block, sizeof LastBlock);
    THash_Square::Transform(block);
  }
  void SetByteCount(std::uint64_t count) { ByteCount = count; }
  std::uint8_t LastBlock[16] = {};
  int Transforms = 0;
};

TEST(SquareHashTest, KnownAnswerOfThePatternInOneFeed) {
  const THashClass& cls = THash_Square::StaticClass();
  EXPECT_EQ(cls.DigestSize, 16);
  EXPECT_EQ(HexDigestOf(cls, PatternText()), KnownAnswer);
  EXPECT_EQ(Hex(cls.KnownAnswer, 16), KnownAnswer);
}

// The pattern's two blocks fed in one call are compressed where they lie,
// with the zero buffer as feed-forward; fed as 1 + 31 bytes the first block
// is completed in the buffer and brings its own bytes. A split that keeps
// the same path (16 + 16) keeps the digest.
TEST(SquareHashTest, DigestDependsOnTheSplitThroughTheBufferFeedForward) {
  auto digestOf = [](std::size_t first) {
    THash_Square hash;
    hash.Start();
    hash.Feed(TestPattern.data(), static_cast<std::int64_t>(first));
    hash.Feed(TestPattern.data() + first, static_cast<std::int64_t>(32 - first));
    hash.Finish();
    return DigestHex(hash);
  };
  EXPECT_EQ(digestOf(16), KnownAnswer);
  EXPECT_NE(digestOf(1), KnownAnswer);
}

// 7 bytes left over leave room for the marker and the length; 8 do not.
// The length field is the bit length modulo 2^32 with a zero upper half, so
// from 2^29 bytes on it wraps: the digests stored so far were made so.
TEST(SquareHashTest, PaddingAndTheLengthFieldOf32Bits) {
  for (std::size_t length : {0u, 7u, 8u, 15u, 16u + 7u, 16u + 8u}) {
    std::vector<std::uint8_t> data(length, 0x33);
    TSquareProbe probe;
    probe.Start();
    probe.Feed(data.data(), static_cast<std::int64_t>(length));
    probe.Transforms = 0;
    probe.Finish();
    EXPECT_EQ(probe.Transforms, length % 16 >= 8 ? 2 : 1) << length;
  }
  const std::uint64_t boundary = std::uint64_t{1} << 29;
  const std::vector<std::pair<std::uint64_t, const char*>> fields = {
      {boundary - 1, "f8ffffff00000000"},
      {boundary, "0000000000000000"},
      {boundary + 3, "1800000000000000"},
      {(std::uint64_t{1} << 32) + 5, "2800000000000000"},
  };
  for (const auto& [count, field] : fields) {
    TSquareProbe probe;
    probe.Start();
    probe.SetByteCount(count);
    probe.Finish();
    EXPECT_EQ(Hex(probe.LastBlock + 8, 8), field) << count;
  }
}

// The coding actions feed the digest, which is the chaining state, back in
// as a whole block: the block is read before the state is written, so the
// result equals feeding a copy of it.
TEST(SquareHashTest, FeedingTheStateItselfEqualsFeedingACopy) {
  THash_Square self, copy;
  for (THash_Square* h : {&self, &copy}) {
    h->Start();
    h->Feed(TestPattern.data(), 32);
    h->Finish();
  }
  std::uint8_t before[16];
  std::memcpy(before, copy.DigestBytes(), 16);
  self.Feed(self.DigestBytes(), 16);
  copy.Feed(before, 16);
  EXPECT_EQ(DigestHex(self), DigestHex(copy));
  self.Finish();
  copy.Finish();
  EXPECT_EQ(DigestHex(self), DigestHex(copy));
}

}  // namespace
}  // namespace vexo
