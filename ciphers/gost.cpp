#include "ciphers/gost.h"

#include <array>
#include <cstring>

#include "cipher/block_loops.h"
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

// The block loops' word routines. A block is the words N1 and N2, which
// take turns through the rounds; the result is (N2, N1), so the words leave
// the rounds exchanged. N blocks go in lockstep: one block's lookups do not
// wait for another's, so the processor overlaps them.
struct GostWords {
  using Context = const std::uint32_t*;
  using Block = TBlockWords<std::uint32_t, 2>;
  static constexpr std::array EncodeGroups{4, 1};
  static constexpr std::array DecodeGroups{4, 1};

  static Block Load(const std::uint8_t* p) noexcept { return {{LoadLE32(p), LoadLE32(p + 4)}}; }
  static void Store(std::uint8_t* p, const Block& b) noexcept {
    StoreLE32(p, b[0]);
    StoreLE32(p + 4, b[1]);
  }

  template <const TSubkeyOrder& Order, int N>
  static void Crypt(const std::uint32_t* k, Block (&x)[N]) noexcept {
    std::uint32_t n1[N], n2[N];
    for (int i = 0; i < N; ++i) {
      n1[i] = x[i][0];
      n2[i] = x[i][1];
    }
#pragma GCC unroll 16
    for (int j = 0; j < 32; j += 2) {
      for (int i = 0; i < N; ++i) n2[i] ^= Round(n1[i] + k[Order[j]]);
      for (int i = 0; i < N; ++i) n1[i] ^= Round(n2[i] + k[Order[j + 1]]);
    }
    for (int i = 0; i < N; ++i) x[i] = {{n2[i], n1[i]}};
  }
  template <int N>
  static void Encrypt(Context k, Block (&x)[N]) noexcept {
    Crypt<EncodeOrder, N>(k, x);
  }
  template <int N>
  static void Decrypt(Context k, Block (&x)[N]) noexcept {
    Crypt<DecodeOrder, N>(k, x);
  }
};

using GostLoops = TBlockLoops<GostWords>;

}  // namespace

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Gost".
const std::uint8_t TCipher_Gost::KnownAnswerVector[32] = {
    0xb3, 0x03, 0xa0, 0x3f, 0xb5, 0x7b, 0x91, 0x4d, 0x97, 0x51, 0x24, 0x40, 0xbd, 0xcf, 0x25, 0x15,
    0x34, 0x05, 0x9c, 0xf8, 0xab, 0x10, 0x86, 0x9f, 0xf2, 0x80, 0x47, 0x84, 0x47, 0x9b, 0x1a, 0xd1};

void TCipher_Gost::EncodeBlock(void* block) { GostLoops::EncodeBlock(Key().K, block); }

void TCipher_Gost::DecodeBlock(void* block) { GostLoops::DecodeBlock(Key().K, block); }

void TCipher_Gost::EncodeBlocks(void* blocks, std::int64_t count) { GostLoops::EncodeBlocks(Key().K, blocks, count); }

void TCipher_Gost::DecodeBlocks(void* blocks, std::int64_t count) { GostLoops::DecodeBlocks(Key().K, blocks, count); }

void TCipher_Gost::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                               bool doubleFeedback) {
  GostLoops::EncodeChain(Key().K, source, dest, count, feedback, doubleFeedback);
}

// The key bytes are the subkeys; a shorter key is followed by the zeros the
// wipe left in the area.
void TCipher_Gost::SetupKey(const std::uint8_t* key, std::int32_t size) {
  if (size > 0) std::memcpy(Key().K, key, static_cast<std::size_t>(size));
}

}  // namespace vexo
