/*
 * Checks IDEA's arithmetic by itself first and its block decoding after that. Multiply and Inverse
 * are called directly, against fixed products and against each other. Decoding twenty blocks in
 * one call is then held to decoding them one by one, and a shared helper does the same for
 * chaining.
 */
#include "ciphers/idea.h"

#include <gtest/gtest.h>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "idea_special_cases.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Idea() { return TCipher_IDEA::StaticClass(); }

TRef<TCipher> Keyed(const Bytes& key) { return testing::Keyed(Idea(), key); }

TEST(IDEA, MultipliesModulo65537WithZeroFor65536) {
  struct Case {
    std::uint16_t a, b, product;
  };
  // As 65536 is -1 modulo 65537, 0 * 0 gives 1 and 0 * 2 gives -2, which is 0xFFFF; 3 * 0x5556 is
  // 65538, so 1.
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
  // The counter is wider than a word: a 16-bit one would wrap to 0 and never end the loop.
  for (std::uint32_t x = 0; x < 65536; ++x) {
    const auto w = static_cast<std::uint16_t>(x);
    ASSERT_EQ(TCipher_IDEA::Multiply(w, TCipher_IDEA::Inverse(w)), 1) << x;
  }
}

// Words 0 (standing for 65536) and 1 meet the special cases of the
// multiplication in every lane of the grouped decode.
TEST(IDEA, GroupedDecodingHandlesTheSpecialWords) {
  const Bytes data = testing::IdeaSpecialWordBlocks();
  for (const Bytes& key : testing::IdeaSpecialKeys) {
    SCOPED_TRACE(Hex(key));
    auto cipher = Keyed(key);
    Bytes grouped = data, single = data;
    cipher->DecodeBlocks(grouped.data(), 20);
    for (std::size_t at = 0; at < single.size(); at += 8) cipher->DecodeBlock(single.data() + at);
    EXPECT_EQ(Hex(grouped), Hex(single));
  }
}

TEST(IDEA, ChainedAndGroupedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedAndGroupedBlocksFollowTheBlockRule(Idea(), 31);  // every group size
}

}  // namespace
}  // namespace vexo
