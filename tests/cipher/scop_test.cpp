#include "ciphers/scop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cipher_test_util.h"
#include "protection/bytes.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Scop() { return TCipher_SCOP::StaticClass(); }

constexpr std::int64_t BlockSize = 128;

// Reads the running state and its saved copy: 388 words each.
class ScopProbe : public TCipher_SCOP {
 public:
  using TCipher_SCOP::TCipher_SCOP;
  std::uint32_t Working(int word) const { return LoadLE32(UserArea() + 4 * word); }
  std::uint32_t Saved(int word) const { return LoadLE32(UserArea() + 4 * (388 + word)); }
};

TRef<TCipher> Keyed(const Bytes& key, TCipherMode mode = cmECB) { return testing::Keyed(Scop(), key, mode); }

// Block calls in cmECB, each from the state the previous one left.
using testing::Encoded;

std::string EncodedUnder(const Bytes& key, const Bytes& data) { return Encoded(*Keyed(key), data); }

// Every block call moves the table on; Reset returns it to the state saved
// at the end of the key setup, even when the feedback needs no reset (cmECB
// never changes it).
TEST(SCOP, BlockCallsRunOnAStateThatResetRestores) {
  auto cipher = Keyed(testing::Pattern(20, 1));
  const Bytes block = testing::Pattern(BlockSize, 2);
  const std::string first = Encoded(*cipher, block);
  const std::string second = Encoded(*cipher, block);
  EXPECT_NE(first, second);
  cipher->Reset();
  EXPECT_EQ(Encoded(*cipher, block), first);
  EXPECT_EQ(Encoded(*cipher, block), second);
}

TEST(SCOP, DecodingRepeatsTheSequenceOfBlockCalls) {
  auto cipher = Keyed(testing::Pattern(48, 3));
  const Bytes b1 = testing::Pattern(BlockSize, 4), b2 = testing::Pattern(BlockSize, 5);
  Bytes c1 = b1, c2 = b2;
  cipher->EncodeData(c1.data(), c1.data(), BlockSize);
  cipher->EncodeData(c2.data(), c2.data(), BlockSize);

  cipher->Reset();
  Bytes d1 = c1, d2 = c2;
  cipher->DecodeData(d1.data(), d1.data(), BlockSize);
  cipher->DecodeData(d2.data(), d2.data(), BlockSize);
  EXPECT_EQ(d1, b1);
  EXPECT_EQ(d2, b2);

  cipher->Reset();
  d1 = c1, d2 = c2;
  cipher->DecodeData(d2.data(), d2.data(), BlockSize);
  cipher->DecodeData(d1.data(), d1.data(), BlockSize);
  EXPECT_NE(d1, b1);
  EXPECT_NE(d2, b2);
}

// The decrypting modes decode whole blocks in groups; for SCOP the groups
// must keep the blocks' order. Nine blocks and a tail span several groups.
TEST(SCOP, ManyBlocksDecodeInOrderInEveryBlockMode) {
  const Bytes key = testing::Pattern(33, 6);
  const Bytes plain = testing::Pattern(9 * BlockSize + 50, 7);
  for (TCipherMode mode : {cmCTS, cmCBC, cmECB}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto cipher = Keyed(key, mode);
    Bytes data = plain;
    cipher->EncodeData(data.data(), data.data(), SizeOf(data));
    cipher->Reset();
    cipher->DecodeData(data.data(), data.data(), SizeOf(data));
    EXPECT_EQ(data, plain);
  }
}

// The key is expanded to 48 bytes, each new byte the sum of the byte Size
// places back and the one after it; zero coefficients (bytes 0..31) are then
// numbered 1, 2, ... So each short key codes as its 48-byte expansion.
TEST(SCOP, ShortKeysCodeAsTheirExpansion) {
  const Bytes data = testing::Pattern(2 * BlockSize + 9, 8);
  const auto expansion = [](Bytes key) {
    const std::size_t size = key.size();
    // A 1-byte key's sum reaches the byte being written, still zero.
    for (std::size_t n = size; n < 48; ++n) {
      const std::uint8_t next = n - size + 1 < key.size() ? key[n - size + 1] : 0;
      key.push_back(static_cast<std::uint8_t>(key[n - size] + next));
    }
    return key;
  };
  const auto head = [&](const Bytes& key, int n) {
    const Bytes all = expansion(key);
    return Hex(Bytes(all.begin(), all.begin() + n));
  };
  ASSERT_EQ(head({0x01, 0x01}, 8), "0101020305080d15");
  ASSERT_EQ(head({0x00, 0x07}, 5), "0007070e15");
  for (const Bytes& key : {Bytes{0x01, 0x01}, Bytes{0x00, 0x07}, Bytes{0x5a}, testing::Pattern(17, 9)}) {
    SCOPED_TRACE(Hex(key));
    EXPECT_EQ(EncodedUnder(key, data), EncodedUnder(expansion(key), data));
  }
  EXPECT_EQ(EncodedUnder({0x5a}, data), EncodedUnder(Bytes(48, 0x5a), data));
  const Bytes full = testing::Pattern(60, 10);
  EXPECT_EQ(EncodedUnder(full, data), EncodedUnder(Bytes(full.begin(), full.begin() + 48), data));
}

// With 48 zero bytes the coefficients are 1..32 and the generator state
// stays zero, so every generated word is 0x00010001. With an initial vector
// given, no block call has touched the table before it is saved.
TEST(SCOP, TheZeroKeyGeneratesAConstantTable) {
  ScopProbe cipher;
  const Bytes iv(BlockSize, 0x33);
  const Bytes key(48, 0);
  cipher.Init(key.data(), 48, iv.data());
  for (int word = 3; word <= 386; ++word) ASSERT_EQ(cipher.Working(word), 0x00010001u) << word;
  EXPECT_EQ(cipher.Working(387), 0u);
  EXPECT_EQ(cipher.Working(0), 0u);       // the last output's bits 24..31
  EXPECT_EQ(cipher.Working(1), 0x0001u);  // and bits 16..31
  for (int word = 0; word < 388; ++word) ASSERT_EQ(cipher.Saved(word), cipher.Working(word)) << word;
  EXPECT_EQ(testing::VectorHex(cipher), Hex(iv));
}

// A key of 0 bytes behaves as the 48-byte zero key, and the key pointer is
// not read: here it points just past a heap block.
TEST(SCOP, AnEmptyKeyIsTheZeroKeyAndIsNotRead) {
  const Bytes data = testing::Pattern(3 * BlockSize + 5, 11);
  const auto heap = std::make_unique<std::uint8_t[]>(1);
  auto cipher = TCipher_SCOP::StaticClass().Create();
  cipher->Mode = cmECB;
  cipher->Init(heap.get() + 1, 0);
  EXPECT_EQ(Encoded(*cipher, data), EncodedUnder(Bytes(48, 0), data));
  cipher->Init(nullptr, 0);
  EXPECT_EQ(Encoded(*cipher, data), EncodedUnder(Bytes(48, 0), data));
}

// SCOP's key setup and block routine as the cipher is defined, written for
// this test alone: the key expansion with its numbering of zero
// coefficients, the polynomial generator, the table and the block's 32 words.
class TScopModel {
 public:
  // Init with Key and IV (none: the encoded all-ones block).
  TScopModel(const Bytes& key, const Bytes* iv) {
    std::uint8_t b[48] = {};
    const std::size_t size = std::min<std::size_t>(key.size(), 48);
    std::copy(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(size), b);
    for (std::size_t n = size; n < 48; ++n) b[n] = static_cast<std::uint8_t>(b[n - size] + b[n - size + 1]);
    std::uint8_t counter = 1;
    for (int n = 0; n < 32; ++n)
      if (b[n] == 0) b[n] = counter++;
    std::uint32_t thrown[4];
    for (int step = 0; step < 8; ++step) Step(b, thrown);
    for (int r = 0; r < 12; ++r) {
      for (int q = 0; q < 8; ++q) Step(b, words_ + 3 + 32 * r + 4 * q);
      Step(b, thrown);
    }
    Step(b, thrown);
    words_[3 + thrown[3] % 128] |= 1;
    words_[0] = thrown[3] >> 24;
    words_[1] = thrown[3] >> 16;
    vector = iv != nullptr ? *iv : Encode(Bytes(128, 0xFF));
  }

  Bytes Encode(Bytes block) {
    std::uint32_t* a = words_ + 4;
    unsigned i = words_[0] & 0xFF, j = words_[1] & 0xFF;
    std::uint32_t s = words_[3];
    for (int k = 0; k < 32; ++k) {
      const std::uint32_t t1 = a[128 + j];
      j = (j + (s & 0xFF)) & 0xFF;
      const std::uint32_t t2 = a[128 + j];
      s = a[i] + t2;
      i = (i + 1) & 0xFF;
      a[128 + j] = s;
      j = (j + (t2 & 0xFF)) & 0xFF;
      StoreLE32(block.data() + 4 * k, LoadLE32(block.data() + 4 * k) + t1 + t2);
    }
    return block;
  }

  std::uint32_t Word(int word) const { return words_[word]; }
  Bytes vector;

 private:
  // One generator step over the coefficients and the state X0..X3 (bytes
  // 32..47) as the step finds them.
  static void Step(std::uint8_t (&b)[48], std::uint32_t* out) {
    auto poly = [](std::uint32_t x, std::uint32_t c4, std::uint32_t c3, std::uint32_t c2, std::uint32_t c1) {
      return c4 * x * x * x * x + c3 * x * x * x + c2 * x * x + c1 * x + 1;
    };
    std::uint32_t n[4];
    for (int m = 0; m < 4; ++m) {
      const std::uint32_t x = LoadLE32(b + 32 + 4 * m);
      const std::uint32_t y1 = poly(x >> 16, b[8 * m], b[8 * m + 1], b[8 * m + 2], b[8 * m + 3]);
      const std::uint32_t y2 = poly(x & 0xFFFF, b[8 * m + 4], b[8 * m + 9], b[8 * m + 14], b[8 * m + 19]);
      out[m] = y1 << 16 | (y2 & 0xFFFF);
      n[m] = (y1 & 0xFFFF0000u) | y2 >> 16;
    }
    StoreLE32(b + 32, n[0] >> 16 | n[3] << 16);
    StoreLE32(b + 36, n[0] << 16 | n[1] >> 16);
    StoreLE32(b + 40, n[1] << 16 | n[2] >> 16);
    StoreLE32(b + 44, n[2] << 16 | n[3] >> 16);
  }

  std::uint32_t words_[388] = {};
};

// Keys whose expansion meets zero bytes: in the key itself, made by the sum
// rule (0x80 + 0x80), among the coefficients and in the generator's state.
TEST(SCOP, KeysWithZeroBytesAgreeWithTheDefinition) {
  Bytes long48 = testing::Pattern(48, 13);
  for (int n : {0, 5, 17, 31, 32, 40, 47}) long48[static_cast<std::size_t>(n)] = 0;
  const std::vector<Bytes> keys = {{0x00, 0x07}, {0x80, 0x80}, {0x01, 0xFF}, {0x10, 0xF0, 0x00},
                                   Bytes(12, 0x80), long48, Bytes{'T', 'C', 'i', 'p', 'h', 'e', 'r', '_', 'S', 'C', 'O', 'P'}};
  const Bytes iv = testing::Pattern(BlockSize, 14);
  for (const Bytes& key : keys) {
    SCOPED_TRACE(Hex(key));
    ScopProbe withIv;
    withIv.Init(key.data(), static_cast<std::int32_t>(key.size()), iv.data());
    const TScopModel tableModel(key, &iv);
    for (int word = 0; word < 388; ++word) ASSERT_EQ(withIv.Working(word), tableModel.Word(word)) << word;

    auto cipher = Keyed(key);
    TScopModel model(key, nullptr);
    EXPECT_EQ(testing::VectorHex(*cipher), Hex(model.vector));
    const Bytes data = testing::Pattern(3 * BlockSize, 15);
    Bytes expected;
    for (std::size_t at = 0; at < data.size(); at += BlockSize) {
      const Bytes block = model.Encode(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                             data.begin() + static_cast<std::ptrdiff_t>(at + BlockSize)));
      expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(Encoded(*cipher, data), Hex(expected));
  }
}

// Passphrase key setup encodes the digest, which moves the table, and then
// resets; file coding resets at both ends, so a file decodes with the same
// chunking it was encoded with.
TEST(SCOP, PassphraseKeysAndFilesStartFromTheSavedState) {
  const Bytes plain = testing::Pattern(2 * 4096 + 300, 12);
  auto a = TCipher_SCOP::StaticClass().Create("secret");
  auto b = TCipher_SCOP::StaticClass().Create("secret");
  testing::TempDir dir;
  testing::WriteFile(dir / "plain", plain);
  a->ProcessFile(dir / "plain", dir / "a", actEncode);
  a->ProcessFile(dir / "plain", dir / "a2", actEncode);
  b->ProcessFile(dir / "plain", dir / "b", actEncode);
  EXPECT_EQ(testing::ReadFile(dir / "a"), testing::ReadFile(dir / "b"));
  EXPECT_EQ(testing::ReadFile(dir / "a"), testing::ReadFile(dir / "a2"));
  EXPECT_NE(testing::ReadFile(dir / "a"), plain);
  b->ProcessFile(dir / "a", dir / "restored", actDecode);
  EXPECT_EQ(testing::ReadFile(dir / "restored"), plain);
}

}  // namespace
}  // namespace vexo
