// The checksums: XOR-16, XOR-32, CRC-32, CRC-16 CCITT and CRC-16 Standard.
#include "hash/checksums.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hash_test_util.h"
#include "protection/stream.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;
using testing::PatternText;

struct TChecksumCase {
  const THashClass &Class;
  std::int32_t DigestSize;
  const char *KnownAnswer;  // of TestPattern
  const char *Digits;       // of "123456789"
  const char *Abc;          // of "abc"
  const char *Empty;        // of no bytes
};

// The digests are the registers, least significant byte first.
TEST(ChecksumTest, KnownAnswersAndCheckValues) {
  const TChecksumCase cases[] = {
      {THash_XOR16::StaticClass(), 2, "79e8", nullptr, "2288", "0000"},
      {THash_XOR32::StaticClass(), 4, "8dad897f", nullptr, "426f0000", "00000000"},
      {THash_CRC32::StaticClass(), 4, "58ee1f31", "2639f4cb", nullptr, "00000000"},
      {THash_CRC16_CCITT::StaticClass(), 2, "b0d1", "9da6", nullptr, "ffff"},
      {Thash_CRC16_Standard::StaticClass(), 2, "ed75", "3dbb", nullptr, "0000"},
  };
  for (const TChecksumCase &c : cases) {
    SCOPED_TRACE(std::string(c.Class.Name));
    EXPECT_EQ(c.Class.DigestSize, c.DigestSize);
    EXPECT_TRUE(c.Class.InheritsFrom(TChecksum::StaticClass()));
    EXPECT_EQ(Hex(c.Class.KnownAnswer, c.DigestSize), c.KnownAnswer);
    EXPECT_EQ(HexDigestOf(c.Class, PatternText()), c.KnownAnswer);
    if (c.Digits) {
      EXPECT_EQ(HexDigestOf(c.Class, "123456789"), c.Digits);
    }
    if (c.Abc) {
      EXPECT_EQ(HexDigestOf(c.Class, "abc"), c.Abc);
    }
    EXPECT_EQ(HexDigestOf(c.Class, ""), c.Empty);
  }
  EXPECT_EQ(TChecksum::StaticClass().DigestSize, 0);
  EXPECT_EQ(TChecksum::StaticClass().Factory, nullptr);
}

// The odd byte of each Feed is taken alone at its start.
TEST(ChecksumTest, Xor32DependsOnOddFeedBoundaries) {
  auto digestOf = [](std::initializer_list<std::string_view> pieces) {
    THash_XOR32 hash;
    hash.Start();
    for (std::string_view piece : pieces) hash.Feed(piece.data(), static_cast<std::int64_t>(piece.size()));
    hash.Finish();
    return DigestHex(hash);
  };
  EXPECT_EQ(digestOf({"abc"}), "426f0000");
  EXPECT_EQ(digestOf({"a", "bc"}), "426f0000");
  EXPECT_NE(digestOf({"ab", "c"}), "426f0000");
  // After a register that is not zero, the odd byte goes into its low bits
  // unrotated, then the words follow; a byte above 127 is not sign-extended.
  EXPECT_EQ(digestOf({"ab", "c"}), "02620000");
  EXPECT_EQ(digestOf({"ab", "cde"}), "24250c00");
  EXPECT_EQ(digestOf({"ab", "\xF0"}), "91620000");
  EXPECT_EQ(digestOf({"abcdefgh", "ijk"}), "ac7eb515");
}

// A stream is coded in 4096-byte chunks. Data of even length, or of one chunk
// at most, gives the checksum of one Feed; data of odd length above one chunk
// ends in an odd chunk, whose first byte is taken alone, and differs.
TEST(ChecksumTest, Xor32OfAStreamDiffersFromOneFeedOnlyForOddLengthsAboveOneChunk) {
  auto oneFeed = [](const std::vector<std::uint8_t> &data) {
    THash_XOR32 hash;
    hash.Start();
    hash.Feed(data.data(), static_cast<std::int64_t>(data.size()));
    hash.Finish();
    return DigestHex(hash);
  };
  auto throughStream = [](const std::vector<std::uint8_t> &data) {
    TRef<THash> hash = THash_XOR32::StaticClass().Create();
    TMemoryStream stream(data);
    hash->ProcessStream(&stream, nullptr, -1, actCalc);
    return DigestHex(*hash);
  };
  std::mt19937 random(4096);
  for (std::size_t length : {4095u, 4096u, 6000u, 8192u, 4097u, 6001u}) {
    std::vector<std::uint8_t> data(length);
    for (auto &b : data) b = static_cast<std::uint8_t>(random());
    const bool same = length % 2 == 0 || length <= 4096;
    EXPECT_EQ(oneFeed(data) == throughStream(data), same) << length;
  }
}

// The coding actions feed the register back into the object; Feed reads it
// as it stood before the call.
TEST(ChecksumTest, FeedingTheRegisterItselfReadsItsValueBeforeTheCall) {
  for (const THashClass *cls : {&THash_XOR16::StaticClass(), &THash_XOR32::StaticClass(), &THash_CRC32::StaticClass(),
                                &THash_CRC16_CCITT::StaticClass(), &Thash_CRC16_Standard::StaticClass()}) {
    SCOPED_TRACE(std::string(cls->Name));
    TRef<THash> self = cls->Create();
    TRef<THash> copy = cls->Create();
    for (THash *h : {self.get(), copy.get()}) {
      h->Start();
      h->Feed("abcde", 5);
    }
    std::vector<std::uint8_t> before(copy->DigestBytes(), copy->DigestBytes() + copy->DigestSize());
    self->Feed(self->DigestBytes(), self->DigestSize());
    copy->Feed(before.data(), static_cast<std::int64_t>(before.size()));
    EXPECT_EQ(DigestHex(*self), DigestHex(*copy));
  }
}

TEST(ChecksumTest, SecondCrc32FinishInvertsTheRegisterAgain) {
  THash_CRC32 crc;
  crc.Start();
  crc.Feed("123456789", 9);
  crc.Finish();
  EXPECT_EQ(DigestHex(crc), "2639f4cb");
  crc.Finish();
  EXPECT_EQ(DigestHex(crc), "d9c60b34");
}

// The CCITT step adds each byte at the low end of the register, so its
// register after M and two zero bytes is the plain most-significant-bit-first
// CRC of M from 0x1D0F (the equivalent start of 0xFFFF for the plain form).
std::uint16_t PlainCcitt(std::uint16_t crc, const std::vector<std::uint8_t> &data) {
  for (std::uint8_t b : data) {
    crc = static_cast<std::uint16_t>(crc ^ (b << 8));
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

TEST(ChecksumTest, Crc16CcittAfterTwoZeroBytesIsThePlainCrcFrom1D0F) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> data(random() % 200);
    for (auto &b : data) b = static_cast<std::uint8_t>(random());
    THash_CRC16_CCITT crc;
    crc.Start();
    crc.Feed(data.data(), static_cast<std::int64_t>(data.size()));
    crc.Feed("\0\0", 2);
    crc.Finish();
    std::uint8_t bytes[2];
    StoreLE16(bytes, PlainCcitt(0x1D0F, data));
    EXPECT_EQ(DigestHex(crc), Hex(bytes, 2)) << data.size();
  }
}

}  // namespace
}  // namespace vexo
