#include "ciphers/square.h"

#include <crypto++/square.h>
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

const TCipherClass& Square() { return TCipher_Square::StaticClass(); }

TRef<TCipher> Keyed(const Bytes& key) {
  TRef<TCipher> cipher = Square().Create();
  cipher->Mode = cmECB;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

std::string EcbOf(const Bytes& key, Bytes data) {
  Keyed(key)->EncodeData(data.data(), data.data(), SizeOf(data));
  return Hex(data);
}

TEST(Square, HasTheContextOfItsClass) {
  EXPECT_EQ(Square().Name, "TCipher_Square");
  EXPECT_EQ(Square().BlockSize, 16);
  EXPECT_EQ(Square().MaxKeySize(), 16);
  EXPECT_EQ(Square().UserSize, 288);
}

TEST(Square, ReproducesThePublishedVectorsInBothDirections) {
  const auto records = testing::ReadVectorFile("square.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_Square");
  ASSERT_GT(records.size(), 1u);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& v = records[i];
    SCOPED_TRACE(v.Line);
    auto cipher = Keyed(FromHex(v["Key"]));
    Bytes block = FromHex(v["Plain"]);
    cipher->EncodeData(block.data(), block.data(), SizeOf(block));
    EXPECT_EQ(Hex(block), v["Cipher"]);
    cipher->DecodeData(block.data(), block.data(), SizeOf(block));
    EXPECT_EQ(Hex(block), v["Plain"]);
  }
}

TEST(Square, ReproducesTheKnownAnswer) {
  auto cipher = testing::KeyedByClassName(Square());
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), "439ca6c467e82e472295668506396ac9182120f74436f1617d1490b1a96856c7");
  EXPECT_EQ(Hex(out), Hex(Square().KnownAnswer, 32));
}

TEST(Square, ShortKeysAreZeroPadded) {
  const Bytes plain = testing::Pattern(16, 9);
  const Bytes key = testing::Pattern(16, 4);
  EXPECT_EQ(EcbOf({}, plain), EcbOf(Bytes(16, 0), plain));
  for (std::size_t length = 1; length < 16; ++length) {
    const Bytes prefix(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(EcbOf(prefix, plain), EcbOf(testing::ZeroPadded(prefix, 16), plain)) << length;
  }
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
