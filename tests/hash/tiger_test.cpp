// Tiger: known answer, published vectors, passes, padding, and agreement
// with Crypto++ and rhash over random inputs.
#include "hash/tiger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hash_test_util.h"
#include "peers.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;

constexpr const char* KnownAnswer = "58787523e09a9084d8e362966895e0ef9e621b4fbc4a44ca";

class TTigerProbe : public THash_Tiger {
 public:
  explicit TTigerProbe(std::int32_t passes = 0) { Passes = passes; }
  std::int32_t UsedPasses() const { return Passes; }
  void Transform(const std::uint8_t* block) override {
    ++Transforms;
    std::memcpy(LastBlock, block, sizeof LastBlock);
    THash_Tiger::Transform(block);
  }
  std::uint8_t LastBlock[64] = {};
  int Transforms = 0;
};

TEST(TigerTest, KnownAnswerAndPublishedVectors) {
  const THashClass& cls = THash_Tiger::StaticClass();
  EXPECT_EQ(cls.DigestSize, 24);
  EXPECT_TRUE(cls.InheritsFrom(THash_MD4::StaticClass()));
  EXPECT_EQ(HexDigestOf(cls, std::string_view(reinterpret_cast<const char*>(TestPattern.data()), 32)), KnownAnswer);
  EXPECT_EQ(Hex(cls.KnownAnswer, 24), KnownAnswer);
}

// Passes outside 3..32 become 3 at Start; inside they are kept, and each
// further pass changes the digest.
TEST(TigerTest, PassesStayWithinThreeToThirtyTwo) {
  const struct { std::int32_t Given, Used; } cases[] = {{0, 3}, {2, 3}, {3, 3}, {4, 4}, {32, 32}, {33, 3}, {-1, 3}};
  for (const auto& c : cases) {
    TTigerProbe probe(c.Given);
    probe.Start();
    EXPECT_EQ(probe.UsedPasses(), c.Used) << c.Given;
  }
  TTigerProbe three(3), four(4);
  for (TTigerProbe* p : {&three, &four}) {
    p->Start();
    p->Feed("abc", 3);
    p->Finish();
  }
  EXPECT_EQ(DigestHex(three), "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93");
  EXPECT_NE(DigestHex(four), DigestHex(three));
}

// The marker 0x01, zeros up to byte 55 (a block of its own when 56 or more
// bytes are left over) and the full 64-bit bit length.
TEST(TigerTest, PaddingHasTheMarker01AndTheFullBitLength) {
  for (std::size_t length : {0u, 55u, 56u, 63u, 64u + 55u, 64u + 56u}) {
    std::vector<std::uint8_t> data(length, 0x41);
    TTigerProbe probe;
    probe.Start();
    probe.Feed(data.data(), static_cast<std::int64_t>(length));
    probe.Transforms = 0;
    probe.Finish();
    const bool extra = length % 64 >= 56;
    EXPECT_EQ(probe.Transforms, extra ? 2 : 1) << length;
    if (!extra) {
      EXPECT_EQ(probe.LastBlock[length % 64], 0x01) << length;
    }
    std::uint8_t bits[8];
    StoreLE64(bits, std::uint64_t{length} * 8);
    EXPECT_EQ(Hex(probe.LastBlock + 56, 8), Hex(bits, 8)) << length;
  }
}

// Random lengths in random pieces against Crypto++ and rhash.
TEST(TigerTest, AgreesWithCryptoppAndRhash) {
  std::mt19937 random(1996);
  std::vector<std::uint8_t> data(10000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (int round = 0; round < 300; ++round) {
    const std::size_t length = round < 130 ? static_cast<std::size_t>(round) : random() % data.size();
    THash_Tiger ours;
    ours.Start();
    for (std::size_t done = 0; done < length;) {
      const std::size_t piece = std::min<std::size_t>(length - done, random() % 200);
      ours.Feed(data.data() + done, static_cast<std::int64_t>(piece));
      done += piece;
    }
    ours.Finish();
    const std::string digest = DigestHex(ours);
    ASSERT_EQ(digest, peers::CryptoppTiger(data.data(), length)) << "length " << length;
    ASSERT_EQ(digest, peers::RhashTiger(data.data(), length)) << "length " << length;
  }
}

}  // namespace
}  // namespace vexo
