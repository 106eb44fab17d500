#include "ciphers/gost.h"

#include <crypto++/gost.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher_test_util.h"
#include "support/temp_dir.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::Hex;
using testing::SizeOf;

TRef<TCipher> Keyed(const Bytes& key, TCipherMode mode = cmECB) {
  TRef<TCipher> cipher = TCipher_Gost::StaticClass().Create();
  cipher->Mode = mode;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

std::string EcbOf(const Bytes& key, Bytes block) {
  Keyed(key)->EncodeData(block.data(), block.data(), SizeOf(block));
  return Hex(block);
}

TEST(Gost, ReproducesThePublishedVectorsInBothDirections) {
  const auto records = testing::ReadVectorFile("gost.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_Gost");
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& v = records[i];
    SCOPED_TRACE(v.Line);
    auto cipher = Keyed(FromHex(v["Key"]));
    Bytes block = FromHex(v["Plain"]);
    cipher->EncodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), v["Cipher"]);
    cipher->DecodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), v["Plain"]);
  }
}

TEST(Gost, AnEmptyKeyIsTheAllZeroKey) {
  EXPECT_EQ(EcbOf({}, Bytes(8)), "c9fdc2a6e20b6112");
  EXPECT_EQ(EcbOf(Bytes(32), Bytes(8)), "c9fdc2a6e20b6112");
}

TEST(Gost, ReproducesTheKnownAnswer) {
  auto cipher = testing::KeyedByClassName(TCipher_Gost::StaticClass());
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), "b303a03fb57b914d97512440bdcf251534059cf8ab10869ff2804784479b1ad1");
  EXPECT_EQ(Hex(out), Hex(TCipher_Gost::StaticClass().KnownAnswer, 32));
}

TEST(Gost, ShortKeysAreZeroPaddedAndLongOnesCut) {
  const Bytes plain = FromHex("0123456789abcdef");
  const Bytes key = testing::Pattern(40, 9);
  for (std::size_t length : {1u, 7u, 12u, 31u}) {
    SCOPED_TRACE(length);
    Bytes padded(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string coded = EcbOf(padded, plain);
    padded.resize(32, 0);
    EXPECT_EQ(coded, EcbOf(padded, plain));
  }
  EXPECT_EQ(EcbOf(key, plain), EcbOf(Bytes(key.begin(), key.begin() + 32), plain));
  EXPECT_NE(EcbOf(key, plain), EcbOf(Bytes(key.begin(), key.begin() + 31), plain));
}

// Random keys of 0 to 32 bytes (zero-padded for the peer) and random groups
// of blocks; the decrypting side runs through the multi-block routine.
TEST(Gost, AgreesWithCryptoPPInBothDirections) {
  std::mt19937_64 random(0x6057);
  const auto bytes = [&](std::size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
  };
  constexpr int Keys = 2000, BlocksPerKey = 5;  // 10 000 blocks each way
  for (int i = 0; i < Keys; ++i) {
    Bytes key = bytes(random() % 33);
    auto ours = Keyed(key);
    key.resize(32, 0);
    CryptoPP::GOST::Encryption peerEncrypt(key.data(), key.size());
    CryptoPP::GOST::Decryption peerDecrypt(key.data(), key.size());

    const Bytes plain = bytes(8 * BlocksPerKey);
    Bytes coded = plain, expected = plain;
    ours->EncodeData(coded.data(), coded.data(), SizeOf(coded));
    for (int b = 0; b < BlocksPerKey; ++b) peerEncrypt.ProcessBlock(plain.data() + 8 * b, expected.data() + 8 * b);
    ASSERT_EQ(Hex(coded), Hex(expected)) << "encrypt, key " << Hex(key);

    const Bytes cipher = bytes(8 * BlocksPerKey);
    Bytes decoded = cipher;
    ours->DecodeData(decoded.data(), decoded.data(), SizeOf(decoded));
    for (int b = 0; b < BlocksPerKey; ++b) peerDecrypt.ProcessBlock(cipher.data() + 8 * b, expected.data() + 8 * b);
    ASSERT_EQ(Hex(decoded), Hex(expected)) << "decrypt, key " << Hex(key);
  }
}

// cmCTS and cmCBC encrypt whole blocks through the chained routine; it must
// match the rule applied block by block with single-block encryptions.
TEST(Gost, ChainedBlocksFollowTheBlockByBlockRule) {
  const Bytes key = testing::Pattern(32, 5);
  const Bytes plain = testing::Pattern(8 * 10, 6);
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto chained = Keyed(key, mode);
    Bytes coded = plain;
    chained->EncodeData(coded.data(), coded.data(), SizeOf(coded));

    auto single = Keyed(key);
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

    chained->Reset();
    chained->DecodeData(coded.data(), coded.data(), SizeOf(coded));
    EXPECT_EQ(coded, plain);
  }
}

TEST(Gost, HasTheContextOfItsClass) {
  const auto& cls = TCipher_Gost::StaticClass();
  EXPECT_EQ(cls.Name, "TCipher_Gost");
  EXPECT_EQ(cls.BlockSize, 8);
  EXPECT_EQ(cls.MaxKeySize(), 32);
  EXPECT_EQ(cls.UserSize, 32);
  EXPECT_TRUE(cls.InheritsFrom(TCipher::StaticClass()));
}

}  // namespace
}  // namespace vexo
