#include "ciphers/blowfish.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "block_rule.h"
#include "blowfish_routines.h"
#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

// The published vectors (tests/data/blowfish.txt): one block each, keys of
// 1 to 24 bytes.
TEST_P(BlowfishRoutines, ReproducesThePublishedVectorsInBothDirections) {
  testing::ExpectReproducesVectorFile(Blowfish(), "blowfish.txt");
}

TEST_P(BlowfishRoutines, ReproducesTheKnownAnswer) {
  testing::ExpectKnownAnswer(Blowfish(), "1971cacd2b9c8529da8147b7ebce16c6910e1dc840123e3570edbc964c13d0b8");
}

TEST_P(BlowfishRoutines, DecodesWhatItEncodesUnderEveryKeyLength) {
  const Bytes plain = testing::Pattern(8 * 13, 7);  // 13 blocks: groups of four and single blocks
  for (std::size_t length = 0; length <= 56; length += 5) {
    SCOPED_TRACE(length);
    auto cipher = Keyed(testing::Pattern(length, static_cast<std::uint32_t>(length)));
    Bytes data = plain;
    cipher->EncodeData(data.data(), data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_NE(data, plain);
    cipher->DecodeData(data.data(), data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(data, plain);
  }
}

// cmCTS and cmCBC encrypt whole blocks through the chained routine; it must
// match the rule applied block by block with single-block encryptions.
TEST_P(BlowfishRoutines, ChainedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedBlocksFollowTheBlockRule(Blowfish(), 21, 10);
}

// Encrypts one block in cmECB under Key.
std::string EcbOf(const Bytes& key, const Bytes& plain) { return testing::EcbOf(Blowfish(), key, plain); }

TEST(Blowfish, CyclesShortKeysAndCutsLongOnes) {
  const Bytes plain = FromHex("0123456789abcdef");
  const Bytes long_key = testing::Pattern(100, 3);
  testing::ExpectLongKeysAreCut(Blowfish(), plain, long_key, 56);
  EXPECT_NE(EcbOf(long_key, plain), EcbOf(testing::Prefix(long_key, 55), plain));

  const std::string one = EcbOf({0x5c}, plain);
  EXPECT_EQ(one, EcbOf({0x5c, 0x5c, 0x5c, 0x5c}, plain));
  EXPECT_EQ(one, EcbOf(Bytes(56, 0x5c), plain));
  // A 5-byte key repeats across word boundaries, unlike the same bytes padded.
  const Bytes five = FromHex("0102030405");
  EXPECT_EQ(EcbOf(five, plain), EcbOf(FromHex("01020304050102030405"), plain));
  EXPECT_NE(EcbOf(five, plain), EcbOf(FromHex("0102030405000000"), plain));
}

TEST(Blowfish, AnEmptyKeyRunsTheScheduleFromTheInitialTables) {
  // Nothing is mixed in, which is what a key of zero bytes does too; the
  // schedule still runs, and the cipher codes normally.
  TRef<TCipher> cipher = TCipher_Blowfish::StaticClass().Create();
  cipher->Init(nullptr, 0);
  Bytes data = testing::Pattern(40);
  const Bytes plain = data;
  cipher->EncodeData(data.data(), data.data(), 40);
  cipher->Reset();
  cipher->DecodeData(data.data(), data.data(), 40);
  EXPECT_EQ(data, plain);
  const Bytes block = FromHex("0123456789abcdef");
  EXPECT_EQ(EcbOf({}, block), EcbOf({0x00}, block));
}

TEST(Blowfish, InitialVectorIsTheEncryptionOfAnAllOnesBlock) {
  auto cipher = testing::KeyedByClassName(Blowfish());
  EXPECT_EQ(testing::VectorHex(*cipher), "e17c0e1308745001");
  const Bytes key(Blowfish().Name.begin(), Blowfish().Name.end());
  EXPECT_EQ(testing::VectorHex(*cipher), EcbOf(key, Bytes(8, 0xFF)));
  EXPECT_NE(testing::VectorHex(*cipher), EcbOf(key, Bytes(8, 0x00)));
}

}  // namespace
}  // namespace vexo
