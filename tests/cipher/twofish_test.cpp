/*
 * Checks the Twofish class under two key schedules: its own, and the published one that Keyed
 * selects through its second argument. The published form must meet the vector file in both
 * directions, while the class's own form must meet its stored known answer, and each check also
 * shows that the other schedule fails it. The remaining tests compare the two table builders
 * directly, then cover key padding, key cutting and round trips through the class as registered.
 */
#include "ciphers/twofish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "block_rule.h"
#include "protection/cpu_features.h"
#include "cipher_test_util.h"
#include "twofish_published.h"
#include "support/temp_dir.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

std::string EcbOf(const Bytes& key, const Bytes& block) { return testing::EcbOf(Twofish(), key, block); }

// The vector routine builds the same four tables as the portable one from S-box
// keys of each length; the cipher's tests run whichever the start-up chose.
TEST(Twofish, VectorTablesMatchThePortableOnes) {
  // The AVX2 routine is called directly below, past the start-up choice, so a processor without it
  // would fault on the instructions.
  if (!ProcessorFeatures().Avx2) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(0x2F15u);
  // The S-box key has one 32-bit word for each 8 bytes of the working key: 16, 24 and 32 bytes
  // give 2, 3 and 4 words.
  for (int words = 2; words <= 4; ++words)
    for (int keyNumber = 0; keyNumber < 8; ++keyNumber) {
      SCOPED_TRACE(std::to_string(words) + " words, key " + std::to_string(keyNumber));
      std::uint32_t sboxKey[4];
      // All four words are filled even when only two count, so a builder that read past the given
      // length would be likely to differ from the other.
      for (auto& word : sboxKey) word = static_cast<std::uint32_t>(random());
      std::uint32_t portable[4][256], vector[4][256];
      TwofishMakeTablesPortable(portable, sboxKey, words);
      TwofishMakeTablesAvx2(vector, sboxKey, words);
      for (int j = 0; j < 4; ++j)
        ASSERT_EQ(0, std::memcmp(portable[j], vector[j], sizeof portable[j])) << "table " << j;
    }
}

TEST(Twofish, PublishedScheduleReproducesThePublishedVectors) {
  const auto records = testing::ReadVectorFile("twofish.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_Twofish");
  ASSERT_EQ(records.front()["Form"], "published key schedule");
  // Record 0 is the header checked above, so the vectors start at 1.
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& v = records[i];
    SCOPED_TRACE(v.Line);
    auto published = Keyed(FromHex(v["Key"]), true);
    Bytes block = FromHex(v["Plain"]);
    published->EncodeData(block.data(), block.data(), 16);
    EXPECT_EQ(Hex(block), v["Cipher"]);
    // Decoding starts from the block just encoded in place, with the same cipher object, and must
    // restore the plaintext.
    published->DecodeData(block.data(), block.data(), 16);
    EXPECT_EQ(Hex(block), v["Plain"]);
    // The class's own schedule is another cipher.
    EXPECT_NE(EcbOf(FromHex(v["Key"]), FromHex(v["Plain"])), v["Cipher"]);
  }
}

// The known answer holds for the class's schedule, and only for it.
TEST(Twofish, ReproducesTheKnownAnswer) {
  const auto& cls = Twofish();
  const Bytes name(cls.Name.begin(), cls.Name.end());
  for (bool published : {false, true}) {
    auto cipher = Keyed(name, published, cmCTS);
    Bytes out(32);
    cipher->EncodeData(TestPattern.data(), out.data(), 32);
    if (published) {
      EXPECT_NE(Hex(out), Hex(cls.KnownAnswer, 32));
    } else {
      // The literal pins the value itself: comparing with KnownAnswer alone would still pass if
      // the constant and the schedule were changed together.
      EXPECT_EQ(Hex(out), "a5535703ef3348799f22b4549705841987bd831c4dae1213607c7cd198450219");
      EXPECT_EQ(Hex(out), Hex(cls.KnownAnswer, 32));
    }
  }
}

TEST(Twofish, ShortKeysArePaddedToTheNextTwofishLength) {
  const Bytes plain = testing::Pattern(16, 4);
  const Bytes key = testing::Pattern(40, 8);
  const auto prefix = [&](std::size_t n) { return testing::Prefix(key, n); };
  EXPECT_EQ(EcbOf({}, plain), EcbOf(Bytes(16), plain));
  // The lengths lie on both sides of each step: 1 and 15 pad to 16 bytes, 17 and 23 to 24, 25 and
  // 31 to 32.
  testing::ExpectShortKeysCodeAsPadded(Twofish(), plain, key, {1, 15, 17, 23, 25, 31}, Padded);
  // A longer working key is another cipher, even when its extra bytes are zero.
  Bytes zeroTail = prefix(16);
  zeroTail.resize(24, 0);
  EXPECT_NE(EcbOf(zeroTail, plain), EcbOf(prefix(16), plain));
  zeroTail.resize(32, 0);
  EXPECT_NE(EcbOf(zeroTail, plain), EcbOf(prefix(24), plain));
  testing::ExpectLongKeysAreCut(Twofish(), plain, key, 32);
}

TEST(Twofish, DecodesWhatItEncodesUnderEveryKeyLength) {
  const Bytes plain = testing::Pattern(16 * 7 + 5, 7);  // groups, a single block, a tail
  // Steps of 4 meet the full lengths 16, 24 and 32 as well as padded ones between them, and the
  // empty key.
  for (std::size_t length = 0; length <= 32; length += 4) {
    SCOPED_TRACE(length);
    for (TCipherMode mode : {cmCTS, cmCBC, cmECB}) {
      testing::ExpectDecodesWhatItEncodes(Twofish(), testing::Pattern(length, static_cast<std::uint32_t>(length)), mode,
                                          plain);
    }
  }
}

}  // namespace
}  // namespace vexo
