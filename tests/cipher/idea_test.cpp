#include "ciphers/idea.h"

#include <crypto++/idea.h>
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

const TCipherClass& Idea() { return TCipher_IDEA::StaticClass(); }

TRef<TCipher> Keyed(const Bytes& key) {
  TRef<TCipher> cipher = Idea().Create();
  cipher->Mode = cmECB;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

std::string EcbOf(const Bytes& key, Bytes data) {
  Keyed(key)->EncodeData(data.data(), data.data(), SizeOf(data));
  return Hex(data);
}

TEST(IDEA, HasTheContextOfItsClass) {
  EXPECT_EQ(Idea().Name, "TCipher_IDEA");
  EXPECT_EQ(Idea().BlockSize, 8);
  EXPECT_EQ(Idea().MaxKeySize(), 16);
  EXPECT_EQ(Idea().UserSize, 208);
}

TEST(IDEA, ReproducesThePublishedVectorsInBothDirections) {
  const auto records = testing::ReadVectorFile("idea.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_IDEA");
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

TEST(IDEA, ReproducesTheKnownAnswer) {
  auto cipher = testing::KeyedByClassName(Idea());
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), "8c65cad843e79993ed41ea48fd665094a2256dd7b1d09a233dd2e8ecc9457f7e");
  EXPECT_EQ(Hex(out), Hex(Idea().KnownAnswer, 32));
}

TEST(IDEA, MultipliesModulo65537WithZeroFor65536) {
  struct Case {
    std::uint16_t a, b, product;
  };
  constexpr Case cases[] = {{0, 0, 1},           {0, 1, 0},      {1, 0, 0},      {1, 0x1234, 0x1234},
                            {0xFFFF, 0xFFFF, 4}, {0, 2, 0xFFFF}, {2, 0x8000, 0}, {3, 0x5556, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(TCipher_IDEA::Multiply(c.a, c.b), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(TCipher_IDEA::Multiply(c.b, c.a), c.product) << c.b << " * " << c.a;
  }
}

TEST(IDEA, EveryWordHasAMultiplicativeInverse) {
  EXPECT_EQ(TCipher_IDEA::Inverse(0), 0);
  EXPECT_EQ(TCipher_IDEA::Inverse(1), 1);
  for (std::uint32_t x = 0; x < 65536; ++x) {
    const auto w = static_cast<std::uint16_t>(x);
    ASSERT_EQ(TCipher_IDEA::Multiply(w, TCipher_IDEA::Inverse(w)), 1) << x;
  }
}

TEST(IDEA, ShortKeysAreZeroPaddedAndLongOnesCut) {
  const Bytes plain = testing::Pattern(8, 9);
  const Bytes key = testing::Pattern(20, 4);
  for (std::size_t length = 0; length < 16; ++length) {
    const Bytes prefix(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(EcbOf(prefix, plain), EcbOf(testing::ZeroPadded(prefix, 16), plain)) << length;
  }
  EXPECT_EQ(EcbOf(key, plain), EcbOf(Bytes(key.begin(), key.begin() + 16), plain));
}

// Keys whose subkeys are 0 or 1 meet the special cases of the inverse.
const std::vector<Bytes> SpecialKeys = {
    Bytes(16, 0x00), Bytes(16, 0xFF), FromHex("00010001000100010001000100010001"),
    FromHex("00000000000000000000000000000001"), FromHex("80000000000000000000000000000000")};

TEST(IDEA, AgreesWithThePeerOnRandomKeysAndBlocks) {
  testing::TPeerMapping map;
  map.Key = [](const Bytes& key) { return testing::ZeroPadded(key, 16); };
  testing::ExpectAgreesWithPeer<CryptoPP::IDEA>(Idea(), map, 10000, SpecialKeys);
}

// Words 0 (standing for 65536) and 1 meet the special cases of the
// multiplication in every lane of the grouped decode.
TEST(IDEA, GroupedDecodingHandlesTheSpecialWords) {
  const Bytes words = FromHex("0000 0001 ffff 8000 0002 0000 0000 0001");
  Bytes data;
  for (int block = 0; block < 20; ++block)
    for (int w = 0; w < 4; ++w) {
      const std::size_t at = 2 * static_cast<std::size_t>((block + 3 * w) % 8);
      data.insert(data.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                  words.begin() + static_cast<std::ptrdiff_t>(at + 2));
    }
  for (const Bytes& key : SpecialKeys) {
    SCOPED_TRACE(Hex(key));
    auto cipher = Keyed(key);
    Bytes grouped = data, single = data;
    cipher->DecodeBlocks(grouped.data(), 20);
    for (std::size_t at = 0; at < single.size(); at += 8) cipher->DecodeBlock(single.data() + at);
    EXPECT_EQ(Hex(grouped), Hex(single));
    CryptoPP::IDEA::Decryption peer(key.data(), key.size());
    for (std::size_t at = 0; at < data.size(); at += 8) peer.ProcessBlock(data.data() + at);
    EXPECT_EQ(Hex(grouped), Hex(data));
  }
}

TEST(IDEA, ChainedAndGroupedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedAndGroupedBlocksFollowTheBlockRule(Idea(), 31);  // every group size
}

}  // namespace
}  // namespace vexo
