#include "ciphers/shark.h"

#include <crypto++/shark.h>
#include <gtest/gtest.h>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "support/temp_dir.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::Hex;
using testing::SizeOf;

const TCipherClass& Shark() { return TCipher_Shark::StaticClass(); }

TRef<TCipher> Keyed(const Bytes& key) {
  TRef<TCipher> cipher = Shark().Create();
  cipher->Mode = cmECB;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

std::string EcbOf(const Bytes& key, Bytes data) {
  Keyed(key)->EncodeData(data.data(), data.data(), SizeOf(data));
  return Hex(data);
}

// The published algorithm cycles its key from byte 0 and reads its block as
// a big-endian value; the class walks its zero-padded key from byte 1 and
// reads a little-endian block.
Bytes PublishedKeyOf(const Bytes& key) {
  Bytes padded = testing::ZeroPadded(key, 16);
  std::rotate(padded.begin(), padded.begin() + 1, padded.end());
  return padded;
}
Bytes ClassKeyOf(const Bytes& published) {
  Bytes key = published;
  std::rotate(key.begin(), key.end() - 1, key.end());
  return key;
}

TEST(Shark, HasTheContextOfItsClass) {
  EXPECT_EQ(Shark().Name, "TCipher_Shark");
  EXPECT_EQ(Shark().BlockSize, 8);
  EXPECT_EQ(Shark().MaxKeySize(), 16);
  EXPECT_EQ(Shark().UserSize, 112);
}

TEST(Shark, ReproducesThePublishedVectorsThroughItsByteOrders) {
  const auto records = testing::ReadVectorFile("shark.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_Shark");
  ASSERT_GT(records.size(), 1u);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& v = records[i];
    SCOPED_TRACE(v.Line);
    auto cipher = Keyed(ClassKeyOf(FromHex(v["Key"])));
    Bytes block = testing::Reversed(FromHex(v["Plain"]));
    cipher->EncodeData(block.data(), block.data(), SizeOf(block));
    EXPECT_EQ(Hex(testing::Reversed(block)), v["Cipher"]);
    cipher->DecodeData(block.data(), block.data(), SizeOf(block));
    EXPECT_EQ(Hex(testing::Reversed(block)), v["Plain"]);
  }
}

TEST(Shark, ReproducesTheKnownAnswer) {
  auto cipher = testing::KeyedByClassName(Shark());
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), "d96521aac0c384609dce1f8bfbab183fa121acf85349c06f273a8915d37ae90b");
  EXPECT_EQ(Hex(out), Hex(Shark().KnownAnswer, 32));
}

TEST(Shark, ShortKeysAreZeroPadded) {
  const Bytes plain = testing::Pattern(8, 9);
  const Bytes key = testing::Pattern(16, 4);
  for (std::size_t length = 0; length < 16; ++length) {
    const Bytes prefix(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(EcbOf(prefix, plain), EcbOf(testing::ZeroPadded(prefix, 16), plain)) << length;
  }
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

TEST(Shark, AgreesWithThePeerOnRandomKeysAndBlocks) {
  testing::TPeerMapping map;
  map.Key = PublishedKeyOf;
  map.Block = testing::Reversed;
  testing::ExpectAgreesWithPeer<CryptoPP::SHARK>(Shark(), map, 10000, {Bytes(16, 0x00), Bytes(16, 0xFF)});
}

TEST(Shark, ChainedAndGroupedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedAndGroupedBlocksFollowTheBlockRule(Shark(), 11);  // groups of four and single blocks
}

}  // namespace
}  // namespace vexo
