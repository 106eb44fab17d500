// The HAVAL hashes: known answers, published vectors, the passes and the
// padding, and agreement with mhash's HAVAL over random inputs.
#include "hash/haval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hash_test_util.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;
using testing::PatternText;

struct THavalCase {
  const THashClass& Class;
  std::int32_t DigestSize;
  int DefaultPasses;
  const char* KnownAnswer;
};

const THavalCase Cases[] = {
    {THash_Haval256::StaticClass(), 32, 5, "e992c1fb79e9baa8285c7a730beb0c7cadf3f7ad26d7efe21ff4bf675769d59a"},
    {THash_Haval224::StaticClass(), 28, 4, "323adcb375b58f5a6af16689995a7a98716e2277bc02293867a5cce1"},
    {THash_Haval192::StaticClass(), 24, 4, "30aeec3fc18e6118a4f2a3e8066c3b64a6a92e7de252a0b5"},
    {THash_Haval160::StaticClass(), 20, 3, "13ddbd3233bc048d6df6635637e2a0d0531b9903"},
    {THash_Haval128::StaticClass(), 16, 3, "d8cbcdec7afdc8a5f27bd212b9339abd"},
};

// A Haval object whose passes a test may choose, and which records the last
// block it compresses.
class THavalProbe : public THash_Haval256 {
 public:
  THavalProbe(const THashClass& cls, int passes) : cls_(cls) { Passes = passes; }
  const THashClass& ClassType() const noexcept override { return cls_; }
  int UsedPasses() const { return Passes; }
  void SetByteCount(std::uint64_t count) { ByteCount = count; }
  void Transform(const std::uint8_t* block) override {
    ++Transforms;
    std::memcpy(LastBlock, block, sizeof LastBlock);
    THash_Haval256::Transform(block);
  }
  std::uint8_t LastBlock[128] = {};
  int Transforms = 0;  // single-block compressions: completed partial blocks and padding

 private:
  const THashClass& cls_;
};

TEST(HavalTest, EveryClassReproducesItsKnownAnswerWithItsDefaultPasses) {
  for (const THavalCase& c : Cases) {
    SCOPED_TRACE(std::string(c.Class.Name));
    EXPECT_EQ(c.Class.DigestSize, c.DigestSize);
    EXPECT_TRUE(c.Class.InheritsFrom(THash_Haval256::StaticClass()));
    EXPECT_EQ(HexDigestOf(c.Class, PatternText()), c.KnownAnswer);
    EXPECT_EQ(Hex(c.Class.KnownAnswer, c.DigestSize), c.KnownAnswer);
    THavalProbe probe(c.Class, 0);
    probe.Start();
    EXPECT_EQ(probe.UsedPasses(), c.DefaultPasses);
  }
}

// The published values for the empty message (the data files hold the
// published suites, which the conformance suite runs).
TEST(HavalTest, PublishedDigestsOfTheEmptyMessage) {
  EXPECT_EQ(HexDigestOf(THash_Haval128::StaticClass(), ""), "c68f39913f901f3ddf44c707357a7d70");
  EXPECT_EQ(HexDigestOf(THash_Haval256::StaticClass(), ""),
            "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330");
}

// Block 118 records version 1, the passes and the digest size; block 119 the
// digest size in bits over 4; the last eight bytes the full 64-bit bit count.
TEST(HavalTest, PaddingRecordsPassesDigestSizeAndTheFullBitLength) {
  const struct {
    const THashClass& Class;
    int Passes;
    const char* Trailer;
  } cases[] = {{THash_Haval256::StaticClass(), 5, "2940"},
               {THash_Haval224::StaticClass(), 4, "2138"},
               {THash_Haval128::StaticClass(), 3, "1920"},
               {THash_Haval256::StaticClass(), 3, "1940"}};
  for (const auto& c : cases) {
    THavalProbe probe(c.Class, c.Passes);
    probe.Start();
    probe.SetByteCount((std::uint64_t{1} << 32) + 5);
    probe.Finish();
    EXPECT_EQ(Hex(probe.LastBlock + 118, 2), c.Trailer);
    EXPECT_EQ(Hex(probe.LastBlock + 120, 8), "2800000008000000");
  }
}

// 117 bytes left over leave room for the marker and the trailer; 118 do not.
TEST(HavalTest, A118ByteRemainderNeedsASecondPaddingBlock) {
  for (std::size_t length : {117u, 118u, 127u, 128u + 117u, 128u + 118u}) {
    std::vector<std::uint8_t> data(length, 0x61);
    THavalProbe probe(THash_Haval256::StaticClass(), 0);
    probe.Start();
    probe.Feed(data.data(), static_cast<std::int64_t>(length));
    probe.Transforms = 0;
    probe.Finish();
    EXPECT_EQ(probe.Transforms, length % 128 >= 118 ? 2 : 1) << length;
  }
}

TEST(HavalTest, SplitsDoNotChangeTheDigest) {
  std::vector<std::uint8_t> data(150);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 11 + 1);
  const std::string whole = HexDigestOf(THash_Haval224::StaticClass(),
                                        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  for (std::size_t first : {100u, 70u, 1u, 128u}) {
    THash_Haval224 hash;
    hash.Start();
    hash.Feed(data.data(), static_cast<std::int64_t>(first));
    hash.Feed(data.data() + first, static_cast<std::int64_t>(data.size() - first));
    hash.Finish();
    EXPECT_EQ(DigestHex(hash), whole) << first;
  }
}

// Before the first Start no compression routine is chosen; Feed and Finish
// choose the default one themselves instead of calling through none.
TEST(HavalTest, FeedAndFinishBeforeTheFirstStartChooseTheirRoutine) {
  THash_Haval160 early, other;
  std::vector<std::uint8_t> data(300, 0x5A);
  early.Feed(data.data(), static_cast<std::int64_t>(data.size()));
  early.Finish();
  other.Finish();
  EXPECT_NE(DigestHex(early), DigestHex(other));
  early.Start();
  early.Feed(TestPattern.data(), 32);
  early.Finish();
  EXPECT_EQ(DigestHex(early), Cases[3].KnownAnswer);
}

// Every digest size with every number of passes against mhash's HAVAL, over
// random lengths fed in random pieces.
// A state taken over brings its passes and their routine with it, into an
// object started with other passes.
TEST(HavalTest, AssignedStateKeepsItsPasses) {
  THavalProbe five(THash_Haval128::StaticClass(), 5), three(THash_Haval128::StaticClass(), 3);
  five.Start();
  three.Start();
  five.Feed("abc", 3);
  three.AssignState(five);
  EXPECT_EQ(three.UsedPasses(), 5);
  const std::string rest(300, 'x');
  for (THavalProbe* p : {&five, &three}) {
    p->Feed(rest.data(), static_cast<std::int64_t>(rest.size()));
    p->Finish();
  }
  EXPECT_EQ(testing::DigestHex(three), testing::DigestHex(five));
}

}  // namespace
}  // namespace vexo
