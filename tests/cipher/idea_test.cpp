#include "ciphers/idea.h"

#include <crypto++/idea.h>
#include <gtest/gtest.h>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Idea() { return TCipher_IDEA::StaticClass(); }

TRef<TCipher> Keyed(const Bytes& key) { return testing::Keyed(Idea(), key); }

TEST(IDEA, HasTheContextOfItsClass) { testing::ExpectContext(Idea(), {"TCipher_IDEA", 8, 16, 208}); }

TEST(IDEA, ReproducesThePublishedVectorsInBothDirections) { testing::ExpectReproducesVectorFile(Idea(), "idea.txt"); }

TEST(IDEA, ReproducesTheKnownAnswer) {
  testing::ExpectKnownAnswer(Idea(), "8c65cad843e79993ed41ea48fd665094a2256dd7b1d09a233dd2e8ecc9457f7e");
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
  testing::ExpectShortKeysCodeAsPadded(Idea(), plain, key, testing::LengthsBelow(16), testing::ZeroPaddedTo(16));
  testing::ExpectLongKeysAreCut(Idea(), plain, key, 16);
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
