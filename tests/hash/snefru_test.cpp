// The Snefru-based hash: its vectors, its padding and its splits.
#include "hash/snefru.h"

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

constexpr const char* KnownAnswer = "d690ee6728d9ba02a3c790ee507319741fbf6b83eb9a6bdff57ad8c3078da434";

// Transform is virtual, so the blocks that Feed and Finish compress pass through here. The probe
// counts them and keeps a copy of the last one, which makes the padding visible.
class TSnefruProbe : public THash_Snefru {
 public:
  void Transform(const std::uint8_t* block) override {
    ++Transforms;
    std::memcpy(LastBlock, block, sizeof LastBlock);
    THash_Snefru::Transform(block);
  }
  // Changes the counter alone, so a test can reach the length field of a huge message without
  // feeding it.
  void SetByteCount(std::uint64_t count) { ByteCount = count; }
  std::uint8_t LastBlock[32] = {};
  int Transforms = 0;
};

TEST(SnefruTest, KnownAnswerAndItsOwnVectors) {
  const THashClass& cls = THash_Snefru::StaticClass();
  EXPECT_EQ(cls.DigestSize, 32);
  EXPECT_EQ(THash_Snefru::Passes, 8);
  EXPECT_EQ(HexDigestOf(cls, std::string_view(reinterpret_cast<const char*>(TestPattern.data()), 32)), KnownAnswer);
  EXPECT_EQ(Hex(cls.KnownAnswer, 32), KnownAnswer);
  EXPECT_EQ(HexDigestOf(cls, "abc"), "ff2a50147dd8748df3d1d3272ae2348fe6c99efeda7f89ae8c84add392911ab2");
  // No bytes: one compression of a block that holds only the length, 0.
  EXPECT_EQ(HexDigestOf(cls, ""), "91cd14298b62a551b788eb8266fbbe7e5e5fa925784c732ee4c5ae9c090a9013");
}

// Up to 23 bytes left over share the last block with the length; 24 or more,
// and a length that is a multiple of 32, take a block of their own.
TEST(SnefruTest, PaddingWithoutMarkerAndTheFullBitLength) {
  // Lengths on both sides of each limit: 55 leaves 23 bytes and closes with one block, 56 leaves
  // 24 and needs two.
  for (std::size_t length : {0u, 23u, 24u, 31u, 32u, 32u + 23u, 32u + 24u}) {
    std::vector<std::uint8_t> data(length, 0xEE);
    TSnefruProbe probe;
    probe.Start();
    probe.Feed(data.data(), static_cast<std::int64_t>(length));
    // Drops the blocks that Feed has compressed already, such as the first 32 bytes of 55, so that
    // just those of Finish are counted.
    probe.Transforms = 0;
    probe.Finish();
    const std::size_t left = length % 32;
    EXPECT_EQ(probe.Transforms, left > 23 ? 2 : 1) << length;
    // With nothing left over, left - 1 would index before the block; with more than 23, the last
    // block no longer holds the data. The zero right behind the data shows that no marker is
    // written.
    if (left > 0 && left <= 23) {
      EXPECT_EQ(probe.LastBlock[left - 1], 0xEE) << length;
      EXPECT_EQ(probe.LastBlock[left], 0x00) << length;
    }
  }
  TSnefruProbe probe;
  probe.Start();
  // (2^32 + 5) * 8 is 0x800000028, stored with the low byte first: 28 00 00 00 08 00 00 00. A
  // 32-bit length would lose the 8.
  probe.SetByteCount((std::uint64_t{1} << 32) + 5);
  probe.Finish();
  EXPECT_EQ(Hex(probe.LastBlock + 24, 8), "2800000008000000");
}

TEST(SnefruTest, SplitsDoNotChangeTheDigest) {
  std::mt19937 random(90);
  std::vector<std::uint8_t> data(1000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  const std::string whole =
      HexDigestOf(THash_Snefru::StaticClass(), std::string_view(reinterpret_cast<const char*>(data.data()), 1000));
  for (int round = 0; round < 20; ++round) {
    THash_Snefru hash;
    hash.Start();
    for (std::size_t done = 0; done < data.size();) {
      // 0 to 69 bytes: an empty piece must change nothing, and a long one can complete a block and
      // run through further ones.
      const std::size_t piece = std::min<std::size_t>(data.size() - done, random() % 70);
      hash.Feed(data.data() + done, static_cast<std::int64_t>(piece));
      done += piece;
    }
    hash.Finish();
    EXPECT_EQ(DigestHex(hash), whole);
  }
}

}  // namespace
}  // namespace vexo
