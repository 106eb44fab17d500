#include "ciphers/blowfish.h"

#include <gtest/gtest.h>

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

using TRoutinesParam = const TCipher_Blowfish::TBlockRoutines*;

const char* RoutinesName(TRoutinesParam routines) {
  return routines == &TCipher_Blowfish::SwapInstructionRoutines ? "SwapInstruction" : "ExchangeRotate";
}

}  // namespace

// GoogleTest finds the printer of a pointer parameter in the namespace of the
// pointee's class.
void PrintTo(const TCipher_Blowfish::TBlockRoutines* routines, std::ostream* os) { *os << RoutinesName(routines); }

namespace {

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
                         [](const auto& info) { return std::string(RoutinesName(info.param)); });

// The published vectors (tests/data/blowfish.txt): one block each, keys of
// 1 to 24 bytes.
TEST_P(BlowfishRoutines, ReproducesThePublishedVectorsInBothDirections) {
  const testing::TVectorFile file = testing::ReadClassVectorFile("blowfish.txt");
  ASSERT_EQ(file.Class, "TCipher_Blowfish");
  for (const testing::TVectorRecord& v : file.Vectors) {
    SCOPED_TRACE("record at line " + std::to_string(v.Line));
    auto cipher = Keyed(FromHex(v["Key"]));
    Bytes block = FromHex(v["Plain"]);
    ASSERT_EQ(block.size(), 8u);
    cipher->EncodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), v["Cipher"]);
    cipher->DecodeData(block.data(), block.data(), 8);
    EXPECT_EQ(Hex(block), v["Plain"]);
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
