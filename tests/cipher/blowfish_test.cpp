#include "ciphers/blowfish.h"

#include <gtest/gtest.h>

#include <string>

#include "cipher_test_util.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::Hex;
using testing::SizeOf;

// Every test here runs once with each block-routine pair installed for the
// class, and puts the start-up choice back afterwards.
class BlowfishRoutines : public ::testing::TestWithParam<const TCipher_Blowfish::TBlockRoutines*> {
 protected:
  void SetUp() override { TCipher_Blowfish::UseBlockRoutines(*GetParam()); }
  void TearDown() override { TCipher_Blowfish::UseBlockRoutines(saved_); }

  static TRef<TCipher> Keyed(const Bytes& key) {
    TRef<TCipher> cipher = TCipher_Blowfish::StaticClass().Create();
    cipher->Mode = cmECB;
    cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
    return cipher;
  }

 private:
  TCipher_Blowfish::TBlockRoutines saved_ = TCipher_Blowfish::BlockRoutines();
};

INSTANTIATE_TEST_SUITE_P(Pairs, BlowfishRoutines,
                         ::testing::Values(&TCipher_Blowfish::SwapInstructionRoutines,
                                           &TCipher_Blowfish::ExchangeRotateRoutines),
                         [](const auto& info) { return info.index == 0 ? "SwapInstruction" : "ExchangeRotate"; });

struct EcbVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The published Blowfish test vectors: 8-byte keys, one block each.
constexpr EcbVector PublishedVectors[] = {
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
    {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
    {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    {"1111111111111111", "0123456789abcdef", "7d0cc630afda1ec7"},
    {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "b1b8cc0b250f09a0"},
    {"07a1133e4a0b2686", "0248d43806f67172", "1730e5778bea1da4"},
    {"3849674c2602319e", "51454b582ddf440a", "a25e7856cf2651eb"},
    {"04b915ba43feb5b6", "42fd443059577fa2", "353882b109ce8f1a"},
    {"0113b970fd34f2ce", "059b5e0851cf143a", "48f4d0884c379918"},
    {"0170f175468fb5e6", "0756d8e0774761d2", "432193b78951fc98"},
    {"43297fad38e373fe", "762514b829bf486a", "13f04154d69d1ae5"},
    {"07a7137045da2a16", "3bdd119049372802", "2eedda93ffd39c79"},
    {"04689104c2fd3b2f", "26955f6835af609a", "d887e0393c2da6e3"},
    {"37d06bb516cb7546", "164d5e404f275232", "5f99d04f5b163969"},
    {"1f08260d1ac2465e", "6b056e18759f5cca", "4a057a3b24d3977b"},
    {"584023641aba6176", "004bd6ef09176062", "452031c1e4fada8e"},
    {"025816164629b007", "480d39006ee762f2", "7555ae39f59b87bd"},
    {"49793ebc79b3258f", "437540c8698f3cfa", "53c55f9cb49fc019"},
    {"4fb05e1515ab73a7", "072d43a077075292", "7a8e7bfa937e89a3"},
    {"49e95d6d4ca229bf", "02fe55778117f12a", "cf9c5d7a4986adb5"},
    {"018310dc409b26d6", "1d9d5c5018f728c2", "d1abb290658bc778"},
    {"1c587f1c13924fef", "305532286d6f295a", "55cb3774d13ef201"},
    {"0101010101010101", "0123456789abcdef", "fa34ec4847b268b2"},
    {"1f1f1f1f0e0e0e0e", "0123456789abcdef", "a790795108ea3cae"},
    {"e0fee0fef1fef1fe", "0123456789abcdef", "c39e072d9fac631d"},
    {"0000000000000000", "ffffffffffffffff", "014933e0cdaff6e4"},
    {"ffffffffffffffff", "0000000000000000", "f21e9a77b71c49bc"},
    {"0123456789abcdef", "0000000000000000", "245946885754369a"},
    {"fedcba9876543210", "ffffffffffffffff", "6b5c5a9c5d9e0a5a"},
};

TEST_P(BlowfishRoutines, ReproducesThePublishedVectorsInBothDirections) {
  for (const auto& v : PublishedVectors) {
    SCOPED_TRACE(v.key);
    auto cipher = Keyed(FromHex(v.key));
    Bytes block = FromHex(v.plain);
    cipher->EncodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), v.cipher);
    cipher->DecodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), v.plain);
  }
}

// The published set for key lengths 1 to 24: prefixes of one key, one block.
TEST_P(BlowfishRoutines, ReproducesThePublishedVariableKeyLengthVectors) {
  const Bytes key = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677");
  const char* expected[] = {
      "f9ad597c49db005e", "e91d21c1d961a6d6", "e9c2b70a1bc65cf3", "be1e639408640f05", "b39e44481bdb1e6e",
      "9457aa83b1928c0d", "8bb77032f960629d", "e87a244e2cc85e82", "15750e7a4f4ec577", "122ba70b3ab64ae0",
      "3a833c9affc537f6", "9409da87a90f6bf2", "884f80625060b8b4", "1f85031c19e11968", "79d9373a714ca34f",
      "93142887ee3be15c", "03429e838ce2d14b", "a4299e27469ff67b", "afd5aed1c1bc96a8", "10851c0e3858da9f",
      "e6f51ed79b9db21f", "64a6e14afd36b46f", "80c7d7d45a5479ad", "05044b62fa52d080"};
  for (std::size_t length = 1; length <= key.size(); ++length) {
    SCOPED_TRACE(length);
    auto cipher = Keyed(Bytes(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length)));
    Bytes block = FromHex("fedcba9876543210");
    cipher->EncodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), expected[length - 1]);
  }
}

TEST_P(BlowfishRoutines, ReproducesTheKnownAnswer) {
  auto cipher = testing::KeyedByClassName(TCipher_Blowfish::StaticClass());
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), "1971cacd2b9c8529da8147b7ebce16c6910e1dc840123e3570edbc964c13d0b8");
  EXPECT_EQ(Hex(out), Hex(TCipher_Blowfish::StaticClass().KnownAnswer, 32));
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
  const Bytes key = testing::Pattern(21, 5);
  const Bytes plain = testing::Pattern(8 * 10, 6);
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto chained = Keyed(key);
    chained->Mode = mode;
    Bytes coded = plain;
    chained->EncodeData(coded.data(), coded.data(), SizeOf(coded));

    auto single = Keyed(key);  // cmECB: one block per call
    Bytes f(single->Vector(), single->Vector() + 8), expected;
    for (std::size_t at = 0; at < plain.size(); at += 8) {
      Bytes block(8);
      for (int i = 0; i < 8; ++i) block[i] = plain[at + i] ^ f[i];
      single->EncodeData(block.data(), block.data(), 8);
      for (int i = 0; i < 8; ++i) f[i] = mode == cmCTS ? f[i] ^ block[i] : block[i];
      expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(Hex(coded), Hex(expected));
    EXPECT_EQ(testing::FeedbackHex(*chained), Hex(f));
  }
}

TEST(Blowfish, HasTheContextOfItsClass) {
  const auto& cls = TCipher_Blowfish::StaticClass();
  EXPECT_EQ(cls.Name, "TCipher_Blowfish");
  EXPECT_EQ(cls.BlockSize, 8);
  EXPECT_EQ(cls.MaxKeySize(), 56);
  EXPECT_EQ(cls.UserSize, 4168);
  EXPECT_TRUE(cls.InheritsFrom(TCipher::StaticClass()));
}

// Encrypts one block in cmECB under Key.
std::string EcbOf(const Bytes& key, const Bytes& plain) {
  TRef<TCipher> cipher = TCipher_Blowfish::StaticClass().Create();
  cipher->Mode = cmECB;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  Bytes block = plain;
  cipher->EncodeData(block.data(), block.data(), 8);
  return Hex(block);
}

TEST(Blowfish, CyclesShortKeysAndCutsLongOnes) {
  const Bytes plain = FromHex("0123456789abcdef");
  const Bytes long_key = testing::Pattern(100, 3);
  EXPECT_EQ(EcbOf(long_key, plain), EcbOf(Bytes(long_key.begin(), long_key.begin() + 56), plain));
  EXPECT_NE(EcbOf(long_key, plain), EcbOf(Bytes(long_key.begin(), long_key.begin() + 55), plain));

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
  auto cipher = testing::KeyedByClassName(TCipher_Blowfish::StaticClass());
  EXPECT_EQ(testing::VectorHex(*cipher), "e17c0e1308745001");
  const Bytes key(TCipher_Blowfish::StaticClass().Name.begin(), TCipher_Blowfish::StaticClass().Name.end());
  EXPECT_EQ(testing::VectorHex(*cipher), EcbOf(key, Bytes(8, 0xFF)));
  EXPECT_NE(testing::VectorHex(*cipher), EcbOf(key, Bytes(8, 0x00)));
}

}  // namespace
}  // namespace vexo
