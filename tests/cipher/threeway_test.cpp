#include "ciphers/threeway.h"

#include <crypto++/3way.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher_test_util.h"
#include "protection/bytes.h"
#include "support/temp_dir.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::Hex;
using testing::SizeOf;

constexpr std::int64_t BlockSize = 12;

TRef<TCipher> Keyed(const Bytes& key, TCipherMode mode = cmECB) {
  TRef<TCipher> cipher = TCipher_3Way::StaticClass().Create();
  cipher->Mode = mode;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

// The class's words are little-endian, the published ones and Crypto++'s
// big-endian: the bytes of every 32-bit word are reversed.
Bytes SwapWords(Bytes bytes) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) StoreLE32(&bytes[at], LoadBE32(&bytes[at]));
  return bytes;
}

TEST(ThreeWay, ReproducesThePublishedVectorsInBothDirections) {
  const auto records = testing::ReadVectorFile("3way.txt");
  ASSERT_EQ(records.front()["Class"], "TCipher_3Way");
  for (std::size_t r = 1; r < records.size(); ++r) {
    const auto& v = records[r];
    SCOPED_TRACE(v["Key"]);
    auto cipher = Keyed(SwapWords(FromHex(v["Key"])));
    Bytes block = SwapWords(FromHex(v["Plain"]));
    cipher->EncodeData(block.data(), block.data(), BlockSize);
    EXPECT_EQ(Hex(SwapWords(block)), v["Cipher"]);
    cipher->DecodeData(block.data(), block.data(), BlockSize);
    EXPECT_EQ(Hex(SwapWords(block)), v["Plain"]);
  }
}

TEST(ThreeWay, ReproducesTheKnownAnswer) {
  auto cipher = testing::KeyedByClassName(TCipher_3Way::StaticClass());
  Bytes out(32);
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), "77fc77947c8fde21e981df2ab1bc7ef8a3b6444bb6fc79c49b684f09c7bf0e05");
  EXPECT_EQ(Hex(out), Hex(TCipher_3Way::StaticClass().KnownAnswer, 32));
}

TEST(ThreeWay, HasTheContextOfItsClass) {
  const auto& cls = TCipher_3Way::StaticClass();
  EXPECT_EQ(cls.BlockSize, 12);
  EXPECT_EQ(cls.MaxKeySize(), 12);
  EXPECT_EQ(cls.UserSize, 120);
}

TEST(ThreeWay, ShortKeysAreZeroPaddedAndLongOnesCut) {
  const Bytes plain = testing::Pattern(BlockSize * 3, 4);
  const auto encode = [&](const Bytes& key) {
    Bytes data = plain;
    Keyed(key)->EncodeData(data.data(), data.data(), SizeOf(data));
    return Hex(data);
  };
  const Bytes full = testing::Pattern(12, 9);
  for (std::size_t length = 0; length < 12; ++length) {
    SCOPED_TRACE(length);
    Bytes key(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    Bytes padded = key;
    padded.resize(12, 0);
    EXPECT_EQ(encode(key), encode(padded));
  }
  Bytes longKey = full;
  longKey.insert(longKey.end(), {1, 2, 3, 4});
  EXPECT_EQ(encode(longKey), encode(full));
  EXPECT_EQ(encode({}), encode(Bytes(12, 0)));
}

// Crypto++'s ThreeWay with the bytes of every word reversed is the same
// cipher. Ten blocks per key: decoding them in one call goes through the
// grouped path (a group of four, twice, then single blocks).
TEST(ThreeWay, AgreesWithCryptoPPInBothDirections) {
  std::mt19937_64 random(0x3A7A7u);
  const auto randomBytes = [&](std::size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
  };
  constexpr int Keys = 1000;
  constexpr int BlocksPerKey = 10;
  int cases = 0;
  for (int k = 0; k < Keys; ++k) {
    const Bytes key = randomBytes(12);
    const Bytes peerKey = SwapWords(key);
    CryptoPP::ThreeWay::Encryption peerEncode(peerKey.data(), peerKey.size());
    CryptoPP::ThreeWay::Decryption peerDecode(peerKey.data(), peerKey.size());
    auto cipher = Keyed(key);

    const Bytes plain = randomBytes(BlockSize * BlocksPerKey);
    Bytes ours = plain;
    cipher->EncodeData(ours.data(), ours.data(), SizeOf(ours));
    const Bytes cipherText = randomBytes(BlockSize * BlocksPerKey);
    Bytes oursDecoded = cipherText;
    cipher->DecodeData(oursDecoded.data(), oursDecoded.data(), SizeOf(oursDecoded));

    Bytes peer = SwapWords(plain), peerDecoded = SwapWords(cipherText);
    for (int b = 0; b < BlocksPerKey; ++b, ++cases) {
      peerEncode.ProcessBlock(&peer[b * BlockSize]);
      peerDecode.ProcessBlock(&peerDecoded[b * BlockSize]);
    }
    ASSERT_EQ(Hex(ours), Hex(SwapWords(peer))) << "key " << Hex(key);
    ASSERT_EQ(Hex(oursDecoded), Hex(SwapWords(peerDecoded))) << "key " << Hex(key);
  }
  EXPECT_EQ(cases, 10000);
}

// cmCTS and cmCBC encrypt whole blocks through the chained routine; it must
// match the rule applied block by block with single-block encryptions.
TEST(ThreeWay, ChainedBlocksFollowTheBlockByBlockRule) {
  const Bytes key = testing::Pattern(12, 5);
  const Bytes plain = testing::Pattern(BlockSize * 7, 6);
  for (TCipherMode mode : {cmCTS, cmCBC}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto chained = Keyed(key, mode);
    Bytes coded = plain;
    chained->EncodeData(coded.data(), coded.data(), SizeOf(coded));

    auto single = Keyed(key);
    Bytes f(single->Vector(), single->Vector() + BlockSize), expected = plain;
    for (std::int64_t at = 0; at < SizeOf(plain); at += BlockSize) {
      std::uint8_t* block = &expected[static_cast<std::size_t>(at)];
      for (int i = 0; i < BlockSize; ++i) block[i] ^= f[i];
      single->EncodeData(block, block, BlockSize);
      for (int i = 0; i < BlockSize; ++i) f[i] = mode == cmCTS ? f[i] ^ block[i] : block[i];
    }
    EXPECT_EQ(Hex(coded), Hex(expected));
    EXPECT_EQ(testing::FeedbackHex(*chained), Hex(f));
  }
}

// 4096 = 341 x 12 + 4: file coding calls once per 4096-byte chunk, so every
// chunk of a file ends with a 4-byte tail coded by the key stream, and the
// next chunk continues from the feedback that tail left.
TEST(ThreeWay, FilesEndEveryChunkWithATail) {
  const Bytes key = testing::Pattern(12, 21);
  const Bytes plain = testing::Pattern(3 * 4096 + 1000, 22);

  // The model: cmCTS by hand, one 4096-byte call at a time, from single
  // block encryptions.
  auto blocks = Keyed(key);
  Bytes f(blocks->Vector(), blocks->Vector() + BlockSize), expected = plain;
  for (std::size_t chunk = 0; chunk < plain.size(); chunk += 4096) {
    const std::size_t end = std::min(plain.size(), chunk + 4096);
    std::size_t at = chunk;
    for (; at + BlockSize <= end; at += BlockSize) {
      for (int i = 0; i < BlockSize; ++i) expected[at + i] ^= f[i];
      blocks->EncodeData(&expected[at], &expected[at], BlockSize);
      for (int i = 0; i < BlockSize; ++i) f[i] ^= expected[at + i];
    }
    if (at == end) continue;
    Bytes stream = f;
    blocks->EncodeData(stream.data(), stream.data(), BlockSize);
    for (std::size_t i = 0; at + i < end; ++i) expected[at + i] ^= stream[i];
    for (int i = 0; i < BlockSize; ++i) f[i] ^= stream[i];
  }

  testing::TempDir dir;
  testing::WriteFile(dir / "plain", plain);
  auto cipher = Keyed(key, cmCTS);
  cipher->ProcessFile(dir / "plain", dir / "coded", actEncode);
  EXPECT_EQ(Hex(testing::ReadFile(dir / "coded")), Hex(expected));
  cipher->ProcessFile(dir / "coded", dir / "restored", actDecode);
  EXPECT_EQ(testing::ReadFile(dir / "restored"), plain);
}

}  // namespace
}  // namespace vexo
