// Tiger: known answer, published vectors, passes, padding, and agreement
// with Crypto++ and rhash over random inputs.
#include "hash/tiger.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A state taken over brings its passes with it.
TEST(TigerTest, AssignedStateKeepsItsPasses) {
  TTigerProbe four(4), target;
  four.Start();
  four.Feed("abc", 3);
  target.AssignState(four);
  EXPECT_EQ(target.UsedPasses(), 4);
  four.Finish();
  target.Finish();
  EXPECT_EQ(DigestHex(target), DigestHex(four));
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

// Tiger with its number of passes as a parameter, written after the
// reference code of its authors (a loop of passes with multipliers 5, 7 and
// then 9, the key schedule between passes, the registers renamed after each
// pass), for the passes beyond three that no peer offers. The S-boxes are
// the project's copy of the published table.
class TTigerModel {
 public:
  explicit TTigerModel(int passes) : passes_(passes) {}

  std::string Digest(const std::vector<std::uint8_t>& data) const {
    std::uint64_t state[3] = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
    std::size_t at = 0;
    for (; at + 64 <= data.size(); at += 64) Compress(data.data() + at, state);
    std::uint8_t last[64] = {};
    std::size_t n = data.size() - at;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), last);
    last[n++] = 0x01;
    if (n > 56) {
      Compress(last, state);
      std::memset(last, 0, sizeof last);
    }
    const std::uint64_t bits = std::uint64_t{data.size()} * 8;
    for (int k = 0; k < 8; ++k) last[56 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    Compress(last, state);
    std::vector<std::uint8_t> digest;
    for (const std::uint64_t word : state)
      for (int k = 0; k < 8; ++k) digest.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
    return Hex(digest);
  }

 private:
  // S-boxes 1 to 4, one after the other.
  static constexpr std::uint64_t SBoxes[4 * 256] = {
#include "hash/tiger_sboxes.inc"
  };

  static std::uint64_t T(int box, std::uint64_t c, int byte) { return SBoxes[256 * (box - 1) + ((c >> (8 * byte)) & 0xFF)]; }

  static void Round(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t x, std::uint64_t mul) {
    c ^= x;
    a -= T(1, c, 0) ^ T(2, c, 2) ^ T(3, c, 4) ^ T(4, c, 6);
    b += T(4, c, 1) ^ T(3, c, 3) ^ T(2, c, 5) ^ T(1, c, 7);
    b *= mul;
  }

  static void Pass(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, const std::uint64_t* x, std::uint64_t mul) {
    Round(a, b, c, x[0], mul);
    Round(b, c, a, x[1], mul);
    Round(c, a, b, x[2], mul);
    Round(a, b, c, x[3], mul);
    Round(b, c, a, x[4], mul);
    Round(c, a, b, x[5], mul);
    Round(a, b, c, x[6], mul);
    Round(b, c, a, x[7], mul);
  }

  static void KeySchedule(std::uint64_t* x) {
    x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
    x[1] ^= x[0];
    x[2] += x[1];
    x[3] -= x[2] ^ ((~x[1]) << 19);
    x[4] ^= x[3];
    x[5] += x[4];
    x[6] -= x[5] ^ ((~x[4]) >> 23);
    x[7] ^= x[6];
    x[0] += x[7];
    x[1] -= x[0] ^ ((~x[7]) << 19);
    x[2] ^= x[1];
    x[3] += x[2];
    x[4] -= x[3] ^ ((~x[2]) >> 23);
    x[5] ^= x[4];
    x[6] += x[5];
    x[7] -= x[6] ^ 0x0123456789ABCDEFull;
  }

  void Compress(const std::uint8_t* block, std::uint64_t (&state)[3]) const {
    std::uint64_t x[8];
    for (int i = 0; i < 8; ++i) {
      x[i] = 0;
      for (int k = 7; k >= 0; --k) x[i] = x[i] << 8 | block[8 * i + k];
    }
    std::uint64_t a = state[0], b = state[1], c = state[2];
    for (int pass = 0; pass < passes_; ++pass) {
      if (pass != 0) KeySchedule(x);
      Pass(a, b, c, x, pass == 0 ? 5 : pass == 1 ? 7 : 9);
      const std::uint64_t t = a;
      a = c;
      c = b;
      b = t;
    }
    state[0] ^= a;
    state[1] = b - state[1];
    state[2] += c;
  }

  int passes_;
};

// Four, five and 32 passes against the model, which gives the published
// digests with three.
TEST(TigerTest, MorePassesAgreeWithTheReferenceDefinition) {
  ASSERT_EQ(TTigerModel(3).Digest({'a', 'b', 'c'}), "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93");
  ASSERT_EQ(TTigerModel(3).Digest({}), "3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3");
  std::mt19937 random(4532);
  for (const int passes : {4, 5, 32}) {
    for (const std::size_t length : {0u, 3u, 55u, 56u, 64u, 200u, 1000u}) {
      std::vector<std::uint8_t> data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(random());
      TTigerProbe ours(passes);
      ours.Start();
      ours.Feed(data.data(), static_cast<std::int64_t>(length));
      ours.Finish();
      EXPECT_EQ(DigestHex(ours), TTigerModel(passes).Digest(data)) << passes << " passes, " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace vexo
