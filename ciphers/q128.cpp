#include "ciphers/q128.h"

#include <array>
#include <cstring>

#include "cipher/block_loops.h"
#include "protection/bytes.h"

namespace vexo {

// Q128 fixes only some of its table's words; the rest follow the rule of
// tools/gen_q128_table.py (further hexadecimal words of pi). Data coded with
// this table can only be exchanged with an implementation that uses the same.
const std::uint32_t TCipher_Q128::Table[1024] = {
#include "ciphers/q128_table.inc"
};

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Q128" (two whole blocks), as this class computes it
// with the table above. The known answer published for Q128 needs the
// cipher's original complete table, of which only the fixed entries are
// known; it cannot be reached with this one, and this vector is not it.
const std::uint8_t TCipher_Q128::KnownAnswerVector[32] = {
    0x29, 0xb3, 0x25, 0xb2, 0xd9, 0x09, 0xb3, 0x2e, 0xe9, 0x02, 0xf1, 0xef, 0xa6, 0xbf, 0x9b, 0xb1,
    0x6c, 0xbd, 0x4a, 0x3e, 0x2a, 0x4b, 0x68, 0x5e, 0xbc, 0x48, 0x85, 0x19, 0x8c, 0x56, 0x72, 0x36};

namespace {

constexpr int Rounds = 16;
constexpr int Shift = 10;

inline std::uint32_t Q(std::uint32_t x) noexcept { return TCipher_Q128::Table[x & 0x3FF]; }

struct Words {
  std::uint32_t w0, w1, w2, w3;
};

inline Words Load(const std::uint8_t* p) noexcept {
  return {LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8), LoadLE32(p + 12)};
}

inline void Store(std::uint8_t* p, const Words& w) noexcept {
  StoreLE32(p, w.w0);
  StoreLE32(p + 4, w.w1);
  StoreLE32(p + 8, w.w2);
  StoreLE32(p + 12, w.w3);
}

inline void EncodeRound(Words& w, const std::uint32_t* r) noexcept {
  w.w1 ^= Q(w.w0) + r[0];
  w.w2 ^= Q(w.w1) + r[1];
  w.w3 ^= Q(w.w2) + r[2];
  w.w0 = RotateLeft(w.w0, Shift) ^ (Q(w.w3) + r[3]);
  w.w1 = RotateLeft(w.w1, Shift);
  w.w2 = RotateLeft(w.w2, Shift);
  w.w3 = RotateLeft(w.w3, Shift);
}

inline void DecodeRound(Words& w, const std::uint32_t* r) noexcept {
  w.w1 = RotateRight(w.w1, Shift);
  w.w2 = RotateRight(w.w2, Shift);
  w.w3 = RotateRight(w.w3, Shift);
  w.w0 = RotateRight(w.w0 ^ (Q(w.w3) + r[3]), Shift);
  w.w3 ^= Q(w.w2) + r[2];
  w.w2 ^= Q(w.w1) + r[1];
  w.w1 ^= Q(w.w0) + r[0];
}

// The block loops' word routines, for the decoding: each round's table
// lookups of one block do not wait for another's, so the processor overlaps
// those of N blocks in lockstep.
struct Q128Words {
  using Context = const TQ128Key&;
  using Block = Words;
  static constexpr std::array DecodeGroups{4, 1};

  static Block Load(const std::uint8_t* p) noexcept { return vexo::Load(p); }
  static void Store(std::uint8_t* p, const Block& w) noexcept { vexo::Store(p, w); }
  template <int N>
  static void Decrypt(Context key, Block (&w)[N]) noexcept {
    for (int r = Rounds - 1; r >= 0; --r)
      for (int k = 0; k < N; ++k) DecodeRound(w[k], key.RoundKeys[r]);
  }
};

using Q128Loops = TBlockLoops<Q128Words>;

}  // namespace

void TCipher_Q128::EncodeBlock(void* block) {
  auto* b = static_cast<std::uint8_t*>(block);
  Words w = Load(b);
  for (int r = 0; r < Rounds; ++r) EncodeRound(w, Key().RoundKeys[r]);
  Store(b, w);
}

void TCipher_Q128::DecodeBlock(void* block) { Q128Loops::DecodeBlock(Key(), block); }

void TCipher_Q128::DecodeBlocks(void* blocks, std::int64_t count) { Q128Loops::DecodeBlocks(Key(), blocks, count); }

void TCipher_Q128::SetupKey(const std::uint8_t* k, std::int32_t size) {
  // A short key is extended with zero bytes to 16.
  std::uint8_t bytes[16] = {};
  if (size > 0) std::memcpy(bytes, k, static_cast<std::size_t>(size));
  Words w = Load(bytes);
  SecureZero(bytes, sizeof bytes);

  // Nineteen passes of the keyless mixing, rotating right; the first three
  // only stir, each of the others yields the next round key.
  constexpr int StirPasses = 3;
  for (int pass = 0; pass < StirPasses + Rounds; ++pass) {
    w.w1 ^= Q(w.w0);
    w.w0 = RotateRight(w.w0, Shift);
    w.w2 ^= Q(w.w1);
    w.w1 = RotateRight(w.w1, Shift);
    w.w3 ^= Q(w.w2);
    w.w2 = RotateRight(w.w2, Shift);
    w.w0 ^= Q(w.w3);
    w.w3 = RotateRight(w.w3, Shift);
    if (pass >= StirPasses) {
      std::uint32_t* r = Key().RoundKeys[pass - StirPasses];
      r[0] = w.w0;
      r[1] = w.w1;
      r[2] = w.w2;
      r[3] = w.w3;
    }
  }
  SecureZero(&w, sizeof w);
}

}  // namespace vexo
