#include "ciphers/blowfish.h"

#include <crypto++/blowfish.h>
#include <crypto++/modes.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Blowfish() { return TCipher_Blowfish::StaticClass(); }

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

  static TRef<TCipher> Keyed(const Bytes& key) { return testing::Keyed(Blowfish(), key); }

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

// Random keys of 4 to 56 bytes (the peer's range) and random runs of 1 to 20
// blocks in cmECB, both directions, through the multi-block routines.
TEST_P(BlowfishRoutines, AgreesWithCryptoPPInBothDirections) {
  testing::TPeerCases cases;
  cases.Keys = 1000;  // about 10 000 blocks each way
  cases.Seed = 0xb10f;
  cases.KeyLength = [](std::mt19937_64& random) -> std::size_t { return 4 + random() % 53; };
  testing::TPeerMapping map;
  map.Key = testing::Same;
  testing::ExpectAgreesWithPeer<CryptoPP::Blowfish>(Blowfish(), map, cases);
}

// cmCBC over whole blocks is the published CBC with the initial vector as
// its IV, so the chained routines of both directions meet the peer too.
TEST_P(BlowfishRoutines, CbcAgreesWithCryptoPPInBothDirections) {
  std::mt19937_64 random(0xb10fcbc);
  for (int n = 0; n < 500; ++n) {
    const Bytes key = testing::RandomBytes(random, 4 + random() % 53);
    const Bytes iv = testing::RandomBytes(random, 8);
    const Bytes plain = testing::RandomBytes(random, 8 * (1 + random() % 20));
    Bytes theirs(plain.size()), restored(plain.size());
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption(key.data(), key.size(), iv.data())
        .ProcessData(theirs.data(), plain.data(), plain.size());
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption(key.data(), key.size(), iv.data())
        .ProcessData(restored.data(), theirs.data(), theirs.size());
    ASSERT_EQ(restored, plain);

    TRef<TCipher> ours = Blowfish().Create();
    ours->Mode = cmCBC;
    ours->Init(key.data(), static_cast<std::int32_t>(key.size()), iv.data());
    Bytes coded = plain;
    ours->EncodeData(coded.data(), coded.data(), testing::SizeOf(coded));
    ASSERT_EQ(Hex(coded), Hex(theirs)) << "key " << Hex(key);
    ours->Reset();
    ours->DecodeData(coded.data(), coded.data(), testing::SizeOf(coded));
    ASSERT_EQ(Hex(coded), Hex(plain)) << "key " << Hex(key);
  }
}

TEST(Blowfish, HasTheContextOfItsClass) {
  testing::ExpectContext(Blowfish(), {"TCipher_Blowfish", 8, 56, 4168});
  EXPECT_TRUE(Blowfish().InheritsFrom(TCipher::StaticClass()));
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
