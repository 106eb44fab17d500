#include "ciphers/gost.h"

#include <array>
#include <cstring>

#include "protection/bytes.h"

namespace vexo {

namespace {

// The eight S-boxes: S-box j replaces the 4-bit piece at bits 4j..4j+3 of
// the round function's input word.
constexpr std::uint8_t SBoxes[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// One table per byte of the round function's input: the two S-box images of
// the byte, in their place in the word, already rotated left by 11 bits. A
// round is then four lookups and three XORs.
using TRoundTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr TRoundTables MakeRoundTables() {
  TRoundTables t{};
  for (unsigned k = 0; k < 4; ++k)
    for (unsigned x = 0; x < 256; ++x) {
      const std::uint32_t pair = static_cast<std::uint32_t>(SBoxes[2 * k + 1][x >> 4] << 4 | SBoxes[2 * k][x & 15]);
      t[k][x] = RotateLeft(pair << (8 * k), 11);
    }
  return t;
}

constexpr TRoundTables RoundTables = MakeRoundTables();
static_assert(RoundTables[0][0] == 0x00072000u && RoundTables[0][1] == 0x00075000u &&
              RoundTables[0][2] == 0x00074800u);

// The XORs pair up so that the round's chain waits for two of them, not three.
inline std::uint32_t Round(std::uint32_t x) noexcept {
  const std::uint32_t low = RoundTables[0][x & 0xFF] ^ RoundTables[1][x >> 8 & 0xFF];
  const std::uint32_t high = RoundTables[2][x >> 16 & 0xFF] ^ RoundTables[3][x >> 24];
  return low ^ high;
}

// The subkey used by each of the 32 rounds: the key three times forwards
// and once backwards to encrypt, once forwards and three times backwards
// to decrypt.
using TSubkeyOrder = std::array<std::uint8_t, 32>;
constexpr TSubkeyOrder EncodeOrder = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                      0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
constexpr TSubkeyOrder DecodeOrder = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0,
                                      7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};

// The 32 rounds on the block's words N1 and N2, which take turns; the result
// is written as N2 then N1.
template <const TSubkeyOrder& Order>
inline void CryptWords(const std::uint32_t* k, std::uint32_t& n1, std::uint32_t& n2) noexcept {
#pragma GCC unroll 16
  for (int j = 0; j < 32; j += 2) {
    n2 ^= Round(n1 + k[Order[j]]);
    n1 ^= Round(n2 + k[Order[j + 1]]);
  }
}

// N blocks in lockstep: one block's lookups do not wait for another's, so
// the processor overlaps them.
template <const TSubkeyOrder& Order, int N>
inline void CryptGroup(const std::uint32_t* k, std::uint8_t* b) noexcept {
  std::uint32_t n1[N], n2[N];
  for (int i = 0; i < N; ++i) {
    n1[i] = LoadLE32(b + 8 * i);
    n2[i] = LoadLE32(b + 8 * i + 4);
  }
#pragma GCC unroll 16
  for (int j = 0; j < 32; j += 2) {
    for (int i = 0; i < N; ++i) n2[i] ^= Round(n1[i] + k[Order[j]]);
    for (int i = 0; i < N; ++i) n1[i] ^= Round(n2[i] + k[Order[j + 1]]);
  }
  for (int i = 0; i < N; ++i) {
    StoreLE32(b + 8 * i, n2[i]);
    StoreLE32(b + 8 * i + 4, n1[i]);
  }
}

}  // namespace

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Gost".
const std::uint8_t TCipher_Gost::KnownAnswerVector[32] = {
    0xb3, 0x03, 0xa0, 0x3f, 0xb5, 0x7b, 0x91, 0x4d, 0x97, 0x51, 0x24, 0x40, 0xbd, 0xcf, 0x25, 0x15,
    0x34, 0x05, 0x9c, 0xf8, 0xab, 0x10, 0x86, 0x9f, 0xf2, 0x80, 0x47, 0x84, 0x47, 0x9b, 0x1a, 0xd1};

void TCipher_Gost::EncodeBlock(void* block) {
  CryptGroup<EncodeOrder, 1>(Key().K, static_cast<std::uint8_t*>(block));
}

void TCipher_Gost::DecodeBlock(void* block) {
  CryptGroup<DecodeOrder, 1>(Key().K, static_cast<std::uint8_t*>(block));
}

void TCipher_Gost::EncodeBlocks(void* blocks, std::int64_t count) {
  constexpr int Group = 4;
  const std::uint32_t* k = Key().K;
  auto* b = static_cast<std::uint8_t*>(blocks);
  for (; count >= Group; count -= Group, b += 8 * Group) CryptGroup<EncodeOrder, Group>(k, b);
  for (; count > 0; --count, b += 8) CryptGroup<EncodeOrder, 1>(k, b);
}

void TCipher_Gost::DecodeBlocks(void* blocks, std::int64_t count) {
  constexpr int Group = 4;
  const std::uint32_t* k = Key().K;
  auto* b = static_cast<std::uint8_t*>(blocks);
  for (; count >= Group; count -= Group, b += 8 * Group) CryptGroup<DecodeOrder, Group>(k, b);
  for (; count > 0; --count, b += 8) CryptGroup<DecodeOrder, 1>(k, b);
}

// The chained whole blocks of cmCTS and cmCBC with F held in two words.
void TCipher_Gost::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                               bool doubleFeedback) {
  const std::uint32_t* k = Key().K;
  const auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(dest);
  std::uint32_t f0 = LoadLE32(feedback);
  std::uint32_t f1 = LoadLE32(static_cast<std::uint8_t*>(feedback) + 4);
  for (; count > 0; --count, s += 8, d += 8) {
    std::uint32_t n1 = LoadLE32(s) ^ f0;
    std::uint32_t n2 = LoadLE32(s + 4) ^ f1;
    CryptWords<EncodeOrder>(k, n1, n2);
    // The output block is (N2, N1).
    StoreLE32(d, n2);
    StoreLE32(d + 4, n1);
    f0 = doubleFeedback ? f0 ^ n2 : n2;
    f1 = doubleFeedback ? f1 ^ n1 : n1;
  }
  StoreLE32(feedback, f0);
  StoreLE32(static_cast<std::uint8_t*>(feedback) + 4, f1);
}

// The key bytes are the subkeys; a shorter key is followed by the zeros the
// wipe left in the area.
void TCipher_Gost::SetupKey(const std::uint8_t* key, std::int32_t size) {
  if (size > 0) std::memcpy(Key().K, key, static_cast<std::size_t>(size));
}

}  // namespace vexo
