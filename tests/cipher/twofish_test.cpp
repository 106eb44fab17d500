#include "ciphers/twofish.h"

#include <crypto++/twofish.h>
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

// The class with the published Twofish's odd round keys (A + 2B) in its
// schedule: everything else of the class is checked with it against the
// published Twofish.
class PublishedTwofish : public TCipher_Twofish {
 public:
  void InitPublished(const Bytes& key) {
    const std::int32_t size = CheckKeySize(static_cast<std::int32_t>(key.size()));
    BuildSchedule(key.data(), size, TOddRoundKey::DoubleB);
    FinishSetup(nullptr);
  }
};

TRef<TCipher> Keyed(const Bytes& key, bool published = false, TCipherMode mode = cmECB) {
  TRef<TCipher> cipher;
  if (published) {
    auto* twofish = new PublishedTwofish;
    cipher.reset(twofish);
    twofish->InitPublished(key);
  } else {
    cipher = TCipher_Twofish::StaticClass().Create();
    cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  }
  cipher->Mode = mode;
  return cipher;
}

std::string EcbOf(const Bytes& key, Bytes block) {
  Keyed(key)->EncodeData(block.data(), block.data(), SizeOf(block));
  return Hex(block);
}

// The key zero-padded to the next Twofish key length, as the class pads it.
Bytes Padded(Bytes key) {
  key.resize(key.size() <= 16 ? 16 : key.size() <= 24 ? 24 : 32, 0);
  return key;
}

TEST(Twofish, PublishedScheduleReproducesThePublishedVectors) {
  const auto records = testing::ReadVectorFile("twofish.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_Twofish");
  ASSERT_EQ(records.front()["Form"], "published key schedule");
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& v = records[i];
    SCOPED_TRACE(v.Line);
    auto published = Keyed(FromHex(v["Key"]), true);
    Bytes block = FromHex(v["Plain"]);
    published->EncodeData(block.data(), block.data(), 16);
    EXPECT_EQ(Hex(block), v["Cipher"]);
    published->DecodeData(block.data(), block.data(), 16);
    EXPECT_EQ(Hex(block), v["Plain"]);
    // The class's own schedule is another cipher.
    EXPECT_NE(EcbOf(FromHex(v["Key"]), FromHex(v["Plain"])), v["Cipher"]);
  }
}

// The known answer holds for the class's schedule, and only for it.
TEST(Twofish, ReproducesTheKnownAnswer) {
  const auto& cls = TCipher_Twofish::StaticClass();
  const Bytes name(cls.Name.begin(), cls.Name.end());
  for (bool published : {false, true}) {
    auto cipher = Keyed(name, published, cmCTS);
    Bytes out(32);
    cipher->EncodeData(TestPattern.data(), out.data(), 32);
    if (published) {
      EXPECT_NE(Hex(out), Hex(cls.KnownAnswer, 32));
    } else {
      EXPECT_EQ(Hex(out), "a5535703ef3348799f22b4549705841987bd831c4dae1213607c7cd198450219");
      EXPECT_EQ(Hex(out), Hex(cls.KnownAnswer, 32));
    }
  }
}

// Random keys of 0 to 32 bytes, zero-padded to 16, 24 or 32 bytes for the
// peer, and random groups of blocks; decrypting runs through the
// multi-block routine.
TEST(Twofish, PublishedScheduleAgreesWithCryptoPPInBothDirections) {
  std::mt19937_64 random(0x2F15);
  const auto bytes = [&](std::size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
  };
  constexpr int Keys = 2000, BlocksPerKey = 5;  // 10 000 blocks each way
  for (int i = 0; i < Keys; ++i) {
    const Bytes key = bytes(random() % 33);
    auto ours = Keyed(key, true);
    const Bytes padded = Padded(key);
    CryptoPP::Twofish::Encryption peerEncrypt(padded.data(), padded.size());
    CryptoPP::Twofish::Decryption peerDecrypt(padded.data(), padded.size());

    const Bytes plain = bytes(16 * BlocksPerKey);
    Bytes coded = plain, expected = plain;
    ours->EncodeData(coded.data(), coded.data(), SizeOf(coded));
    for (int b = 0; b < BlocksPerKey; ++b) peerEncrypt.ProcessBlock(plain.data() + 16 * b, expected.data() + 16 * b);
    ASSERT_EQ(Hex(coded), Hex(expected)) << "encrypt, key " << Hex(key);

    const Bytes cipher = bytes(16 * BlocksPerKey);
    Bytes decoded = cipher;
    ours->DecodeData(decoded.data(), decoded.data(), SizeOf(decoded));
    for (int b = 0; b < BlocksPerKey; ++b) peerDecrypt.ProcessBlock(cipher.data() + 16 * b, expected.data() + 16 * b);
    ASSERT_EQ(Hex(decoded), Hex(expected)) << "decrypt, key " << Hex(key);
  }
}

TEST(Twofish, ShortKeysArePaddedToTheNextTwofishLength) {
  const Bytes plain = testing::Pattern(16, 4);
  const Bytes key = testing::Pattern(40, 8);
  const auto prefix = [&](std::size_t n) { return Bytes(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(n)); };
  EXPECT_EQ(EcbOf({}, plain), EcbOf(Bytes(16), plain));
  for (std::size_t length : {1u, 15u, 17u, 23u, 25u, 31u}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(EcbOf(prefix(length), plain), EcbOf(Padded(prefix(length)), plain));
  }
  // A longer working key is another cipher, even when its extra bytes are zero.
  Bytes zeroTail = prefix(16);
  zeroTail.resize(24, 0);
  EXPECT_NE(EcbOf(zeroTail, plain), EcbOf(prefix(16), plain));
  zeroTail.resize(32, 0);
  EXPECT_NE(EcbOf(zeroTail, plain), EcbOf(prefix(24), plain));
  EXPECT_EQ(EcbOf(key, plain), EcbOf(prefix(32), plain));
}

TEST(Twofish, DecodesWhatItEncodesUnderEveryKeyLength) {
  const Bytes plain = testing::Pattern(16 * 7 + 5, 7);  // groups, a single block, a tail
  for (std::size_t length = 0; length <= 32; length += 4) {
    SCOPED_TRACE(length);
    for (TCipherMode mode : {cmCTS, cmCBC, cmECB}) {
      auto cipher = Keyed(testing::Pattern(length, static_cast<std::uint32_t>(length)), false, mode);
      Bytes data = plain;
      cipher->EncodeData(data.data(), data.data(), SizeOf(data));
      EXPECT_NE(data, plain);
      cipher->Reset();
      cipher->DecodeData(data.data(), data.data(), SizeOf(data));
      EXPECT_EQ(data, plain) << static_cast<int>(mode);
    }
  }
}

// cmCTS and cmCBC encrypt whole blocks through the chained routine; it must
// match the rule applied block by block with single-block encryptions.
TEST(Twofish, ChainedBlocksFollowTheBlockByBlockRule) {
  const Bytes key = testing::Pattern(21, 5);
  const Bytes plain = testing::Pattern(16 * 6, 6);
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto chained = Keyed(key, false, mode);
    Bytes coded = plain;
    chained->EncodeData(coded.data(), coded.data(), SizeOf(coded));

    auto single = Keyed(key);
    Bytes f(single->Vector(), single->Vector() + 16), expected;
    for (std::size_t at = 0; at < plain.size(); at += 16) {
      Bytes block(16);
      for (int i = 0; i < 16; ++i) block[i] = plain[at + i] ^ f[i];
      single->EncodeData(block.data(), block.data(), 16);
      for (int i = 0; i < 16; ++i) f[i] = mode == cmCTS ? f[i] ^ block[i] : block[i];
      expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(Hex(coded), Hex(expected));
    EXPECT_EQ(testing::FeedbackHex(*chained), Hex(f));
  }
}

TEST(Twofish, HasTheContextOfItsClass) {
  const auto& cls = TCipher_Twofish::StaticClass();
  EXPECT_EQ(cls.Name, "TCipher_Twofish");
  EXPECT_EQ(cls.BlockSize, 16);
  EXPECT_EQ(cls.MaxKeySize(), 32);
  EXPECT_EQ(cls.UserSize, 4256);
  EXPECT_TRUE(cls.InheritsFrom(TCipher::StaticClass()));
}

}  // namespace
}  // namespace vexo
