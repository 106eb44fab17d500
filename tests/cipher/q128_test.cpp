/*
 * Checks TCipher_Q128 in three ways: fixed words of its table, a differential run against a plain
 * model of the algorithm, and the class's stored known answer. The model reads the same table as
 * the class, so the differential compares key schedule, round steps and byte order, while the
 * table's contents have a test of their own.
 */
#include "ciphers/q128.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>

#include "cipher_test_util.h"
#include "protection/bytes.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Q128() { return TCipher_Q128::StaticClass(); }

constexpr std::int64_t BlockSize = 16;

// The default cmECB codes each block by itself, so a run of blocks can be compared with TModel one
// block at a time.
TRef<TCipher> Keyed(const Bytes& key, TCipherMode mode = cmECB) { return testing::Keyed(Q128(), key, mode); }

TEST(Q128, TheTableHoldsTheFixedWordsAtTheirPlacesAndNoRepeats) {
  const std::uint32_t* q = TCipher_Q128::Table;
  const std::array<std::uint32_t, 16> head = {0xD6D92632, 0x5E84404D, 0x4F341282, 0x71654B06, 0xD48D6A0B, 0x245BECC4,
                                              0xC8F84D80, 0x22C620C9, 0x66AA8B02, 0x0AC697FF, 0x8B755A36, 0x2577931C,
                                              0x438D17B6, 0xBB7B1BD1, 0xE0A8F51E, 0xF4FD583D};
  const std::array<std::uint32_t, 8> tail = {0x491B8FE1, 0xA87D5BE1, 0x10CC22BF, 0xF6A91404,
                                             0x0D77242A, 0xDA602306, 0x51A7285E, 0x109C2D17};
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(q[i], head[i]) << i;
  for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(q[1016 + i], tail[i]) << 1016 + i;
  // A set drops duplicates, so it reaches 1024 entries only if no two words are equal.
  EXPECT_EQ(std::set<std::uint32_t>(q, q + 1024).size(), 1024u);
}

// The cipher as its definition states it, step by step, for the
// differential below. The table is indexed by the low 10 bits of a word;
// random words carry high bits, so an index of any other width disagrees.
struct TModel {
  std::uint32_t R[16][4];

  // The remainder keeps the low 10 bits: 0x12345 selects entry 0x345.
  static std::uint32_t Q(std::uint32_t x) { return TCipher_Q128::Table[x % 1024]; }
  static std::uint32_t Rol(std::uint32_t x) { return x << 10 | x >> 22; }
  static std::uint32_t Ror(std::uint32_t x) { return x >> 10 | x << 22; }

  explicit TModel(Bytes key) {
    key.resize(16, 0);
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = LoadLE32(&key[4 * i]);
    // Passes 1 to 3 only mix the key; passes 4 to 19 also fill R[0] to R[15], one row per round.
    for (int pass = 1; pass <= 19; ++pass) {
      for (int i = 0; i < 4; ++i) {
        // The next word must take Q of this one before it is rotated. At i = 3 the target wraps to
        // w[0], which this pass has already rotated.
        w[(i + 1) % 4] ^= Q(w[i]);
        w[i] = Ror(w[i]);
      }
      if (pass >= 4)
        for (int i = 0; i < 4; ++i) R[pass - 4][i] = w[i];
    }
  }

  void Encode(std::uint8_t* block) const {
    std::uint32_t w0 = LoadLE32(block), w1 = LoadLE32(block + 4), w2 = LoadLE32(block + 8), w3 = LoadLE32(block + 12);
    for (int r = 0; r < 16; ++r) {
      // The sum wraps at 32 bits and is formed before the XOR. Each step indexes the table with
      // the word the previous step changed, so the order matters.
      w1 ^= Q(w0) + R[r][0];
      w2 ^= Q(w1) + R[r][1];
      w3 ^= Q(w2) + R[r][2];
      // w0 is rotated before the XOR, but w3 is still unrotated when it indexes the table.
      w0 = Rol(w0) ^ (Q(w3) + R[r][3]);
      w1 = Rol(w1), w2 = Rol(w2), w3 = Rol(w3);
    }
    StoreLE32(block, w0), StoreLE32(block + 4, w1), StoreLE32(block + 8, w2), StoreLE32(block + 12, w3);
  }

  void Decode(std::uint8_t* block) const {
    std::uint32_t w0 = LoadLE32(block), w1 = LoadLE32(block + 4), w2 = LoadLE32(block + 8), w3 = LoadLE32(block + 12);
    // Undoes the rounds from last to first, and each round's steps in reverse, so every Q sees the
    // same word as in Encode.
    for (int r = 15; r >= 0; --r) {
      w1 = Ror(w1), w2 = Ror(w2), w3 = Ror(w3);
      w0 = Ror(w0 ^ (Q(w3) + R[r][3]));
      w3 ^= Q(w2) + R[r][2];
      w2 ^= Q(w1) + R[r][1];
      w1 ^= Q(w0) + R[r][0];
    }
    StoreLE32(block, w0), StoreLE32(block + 4, w1), StoreLE32(block + 8, w2), StoreLE32(block + 12, w3);
  }
};

// Keys of every length 0..20 (longer ones cut to 16); nine blocks per key
// decode through the grouped path.
TEST(Q128, AgreesWithItsDefinitionInBothDirections) {
  std::mt19937_64 random(0x0128u);
  const auto randomBytes = [&](std::size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
  };
  constexpr int Blocks = 9;
  for (int k = 0; k < 1200; ++k) {
    const Bytes key = randomBytes(static_cast<std::size_t>(k % 21));
    // The cipher gets all 17 to 20 bytes of a long key, the model only the first 16, so they agree
    // only if the class ignores the rest.
    const TModel model(Bytes(key.begin(), key.begin() + std::min<std::ptrdiff_t>(SizeOf(key), 16)));
    auto cipher = Keyed(key);

    const Bytes plain = randomBytes(BlockSize * Blocks), coded = randomBytes(BlockSize * Blocks);
    Bytes ours = plain, expected = plain, oursDecoded = coded, expectedDecoded = coded;
    cipher->EncodeData(ours.data(), ours.data(), SizeOf(ours));
    cipher->DecodeData(oursDecoded.data(), oursDecoded.data(), SizeOf(oursDecoded));
    for (int b = 0; b < Blocks; ++b) {
      model.Encode(&expected[b * BlockSize]);
      model.Decode(&expectedDecoded[b * BlockSize]);
    }
    ASSERT_EQ(Hex(ours), Hex(expected)) << "key " << Hex(key);
    ASSERT_EQ(Hex(oursDecoded), Hex(expectedDecoded)) << "key " << Hex(key);
    cipher->DecodeData(ours.data(), ours.data(), SizeOf(ours));
    ASSERT_EQ(ours, plain);
  }
}

// The class's own known answer, from the table it has (see q128.cpp): the
// vector published for Q128 presumes the original complete table.
TEST(Q128, ReproducesItsKnownAnswerByTheProcedure) {
  auto cipher = testing::KeyedByClassName(TCipher_Q128::StaticClass());
  Bytes out(32);
  // Input and output are separate buffers here, whereas the differential test codes in place.
  cipher->EncodeData(TestPattern.data(), out.data(), 32);
  EXPECT_EQ(Hex(out), Hex(TCipher_Q128::StaticClass().KnownAnswer, 32));
  testing::ExpectContext(Q128(), {"TCipher_Q128", 16, 16, 256});
}

}  // namespace
}  // namespace vexo
