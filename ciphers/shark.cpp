#include "ciphers/shark.h"

#include <array>

#include "cipher/block_loops.h"
#include "protection/bytes.h"
#include "protection/square_field.h"

namespace vexo {

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Shark".
const std::uint8_t TCipher_Shark::KnownAnswerVector[32] = {
    0xd9, 0x65, 0x21, 0xaa, 0xc0, 0xc3, 0x84, 0x60, 0x9d, 0xce, 0x1f, 0x8b, 0xfb, 0xab, 0x18, 0x3f,
    0xa1, 0x21, 0xac, 0xf8, 0x53, 0x49, 0xc0, 0x6f, 0x27, 0x3a, 0x89, 0x15, 0xd3, 0x7a, 0xe9, 0x0b};

namespace {

using square_field::Mul;
using TMatrix = std::array<std::array<std::uint8_t, 8>, 8>;

// SHARK's inverse mixing matrix, as published.
constexpr TMatrix InverseMixing = {{
    {0xE7, 0x30, 0x90, 0x85, 0xD0, 0x4B, 0x91, 0x41},
    {0x53, 0x95, 0x9B, 0xA5, 0x96, 0xBC, 0xA1, 0x68},
    {0x02, 0x45, 0xF7, 0x65, 0x5C, 0x1F, 0xB6, 0x52},
    {0xA2, 0xCA, 0x22, 0x94, 0x44, 0x63, 0x2A, 0xA2},
    {0xFC, 0x67, 0x8E, 0x10, 0x29, 0x75, 0x85, 0x71},
    {0x24, 0x45, 0xA2, 0xCF, 0x2F, 0x22, 0xC1, 0x0E},
    {0xA1, 0xF1, 0x71, 0x40, 0x91, 0x27, 0x18, 0xA5},
    {0x56, 0xF4, 0xAF, 0x32, 0xD2, 0xA4, 0xDC, 0x71},
}};

// The mixing matrix is the field inverse of the one above (Gauss-Jordan
// elimination).
constexpr TMatrix Invert(TMatrix a) {
  TMatrix inv{};
  for (int i = 0; i < 8; ++i) inv[i][i] = 1;
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    while (a[pivot][col] == 0) ++pivot;
    std::swap(a[pivot], a[col]);
    std::swap(inv[pivot], inv[col]);
    const std::uint8_t scale = square_field::Inverse(a[col][col]);
    for (int j = 0; j < 8; ++j) {
      a[col][j] = Mul(a[col][j], scale);
      inv[col][j] = Mul(inv[col][j], scale);
    }
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t factor = a[row][col];
      if (row == col || factor == 0) continue;
      for (int j = 0; j < 8; ++j) {
        a[row][j] ^= Mul(factor, a[col][j]);
        inv[row][j] ^= Mul(factor, inv[col][j]);
      }
    }
  }
  return inv;
}

constexpr TMatrix Mixing = Invert(InverseMixing);
static_assert(Mixing[0] == std::array<std::uint8_t, 8>{0xCE, 0x95, 0x57, 0x82, 0x8A, 0x19, 0xB0, 0x01} &&
              Mixing[7] == std::array<std::uint8_t, 8>{0x0B, 0x31, 0x7F, 0x86, 0xBE, 0x05, 0x83, 0x34});

inline constexpr unsigned PositionShift(int i) { return static_cast<unsigned>(56 - 8 * i); }
inline constexpr unsigned ByteAt(std::uint64_t v, int i) { return v >> PositionShift(i) & 0xFF; }

// One direction's tables: T[j][x] holds, at byte position i, m[i][j] times
// the substitution of x, so that one lookup per byte substitutes and mixes.
// S is the plain substitution of the last round.
struct TRoundTables {
  std::uint64_t T[8][256];
  std::uint8_t S[256];
};

constexpr TRoundTables MakeRoundTables(const std::array<std::uint8_t, 256>& s, const TMatrix& m) {
  TRoundTables t{};
  for (int j = 0; j < 8; ++j) {
    for (unsigned x = 0; x < 256; ++x) {
      std::uint64_t v = 0;
      for (int i = 0; i < 8; ++i) v |= std::uint64_t{Mul(m[i][j], s[x])} << PositionShift(i);
      t.T[j][x] = v;
    }
  }
  for (unsigned x = 0; x < 256; ++x) t.S[x] = s[x];
  return t;
}

constexpr TRoundTables Encryption = MakeRoundTables(square_field::SBox, Mixing);
constexpr TRoundTables Decryption = MakeRoundTables(square_field::SBoxInverse, InverseMixing);
static_assert(Encryption.T[0][0] == 0x060D838F16F3A365 && Encryption.T[0][1] == 0xA68857EE5CAE56F6 &&
              Encryption.T[0][2] == 0xEBF516353C2C4D89 && Encryption.T[0][6] == 0x88D9E104A237B530);

inline std::uint64_t Round(const TRoundTables& t, std::uint64_t x) noexcept {
  return t.T[0][ByteAt(x, 0)] ^ t.T[1][ByteAt(x, 1)] ^ t.T[2][ByteAt(x, 2)] ^ t.T[3][ByteAt(x, 3)] ^
         t.T[4][ByteAt(x, 4)] ^ t.T[5][ByteAt(x, 5)] ^ t.T[6][ByteAt(x, 6)] ^ t.T[7][ByteAt(x, 7)];
}

inline std::uint64_t Substitute(const std::uint8_t* s, std::uint64_t x) noexcept {
  std::uint64_t out = 0;
  for (int i = 0; i < 8; ++i) out |= std::uint64_t{s[ByteAt(x, i)]} << PositionShift(i);
  return out;
}

// The block function on N independent values in lockstep.
template <int N>
inline void Crypt(const TRoundTables& t, const std::uint64_t* k, std::uint64_t* x) noexcept {
  for (int b = 0; b < N; ++b) x[b] ^= k[0];
#pragma GCC unroll 5
  for (int r = 1; r < 6; ++r)
    for (int b = 0; b < N; ++b) x[b] = Round(t, x[b]) ^ k[r];
  for (int b = 0; b < N; ++b) x[b] = Substitute(t.S, x[b]) ^ k[6];
}

// The block loops' word routines: a block is one little-endian 64-bit
// value (block byte 7 is position 0), coded by the tables of its direction.
struct SharkWords {
  using Context = const std::uint64_t*;
  using Block = std::uint64_t;
  static constexpr std::array EncodeGroups{4, 1};
  static constexpr std::array DecodeGroups{4, 1};

  static Block Load(const std::uint8_t* p) noexcept { return LoadLE64(p); }
  static void Store(std::uint8_t* p, Block x) noexcept { StoreLE64(p, x); }
  template <int N>
  static void Encrypt(Context k, Block (&x)[N]) noexcept {
    Crypt<N>(Encryption, k, x);
  }
  template <int N>
  static void Decrypt(Context k, Block (&x)[N]) noexcept {
    Crypt<N>(Decryption, k, x);
  }
};

using SharkLoops = TBlockLoops<SharkWords>;

}  // namespace

std::uint64_t TCipher_Shark::InverseMix(std::uint64_t v) noexcept {
  std::uint64_t out = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint8_t sum = 0;
    for (int j = 0; j < 8; ++j) sum ^= Mul(InverseMixing[i][j], static_cast<std::uint8_t>(ByteAt(v, j)));
    out |= std::uint64_t{sum} << PositionShift(i);
  }
  return out;
}

void TCipher_Shark::EncodeBlock(void* block) { SharkLoops::EncodeBlock(Key().Encode, block); }

void TCipher_Shark::DecodeBlock(void* block) { SharkLoops::DecodeBlock(Key().Decode, block); }

void TCipher_Shark::EncodeBlocks(void* blocks, std::int64_t count) {
  SharkLoops::EncodeBlocks(Key().Encode, blocks, count);
}

void TCipher_Shark::DecodeBlocks(void* blocks, std::int64_t count) {
  SharkLoops::DecodeBlocks(Key().Decode, blocks, count);
}

void TCipher_Shark::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                                bool doubleFeedback) {
  SharkLoops::EncodeChain(Key().Encode, source, dest, count, feedback, doubleFeedback);
}

void TCipher_Shark::SetupKey(const std::uint8_t* key, std::int32_t size) {
  constexpr int Rounds = TSharkKey::RoundKeys;
  TSharkKey& schedule = Key();
  std::uint64_t* k = schedule.Encode;

  // The key followed by zero bytes up to 16, walked cyclically from byte 1:
  // W0 = b1..b8, W1 = b9..b15 b0, and so on alternately.
  std::uint8_t b[16] = {};
  for (std::int32_t i = 0; i < size; ++i) b[i] = key[i];
  std::uint64_t expanded[Rounds];
  for (int q = 0; q < Rounds; ++q) {
    std::uint64_t w = 0;
    for (int p = 0; p < 8; ++p) w = w << 8 | b[(8 * q + 1 + p) % 16];
    expanded[q] = w;
  }

  // Preliminary keys: the first entries of the first encryption table, the
  // last one passed through the inverse mixing as every last key is.
  std::uint64_t preliminary[Rounds];
  for (int r = 0; r < Rounds - 1; ++r) preliminary[r] = Encryption.T[0][r];
  preliminary[Rounds - 1] = InverseMix(Encryption.T[0][Rounds - 1]);

  // 64-bit cipher feedback over the expanded key, from a zero register.
  std::uint64_t chain = 0;
  for (int r = 0; r < Rounds; ++r) {
    Crypt<1>(Encryption, preliminary, &chain);
    chain ^= expanded[r];
    k[r] = chain;
  }
  k[Rounds - 1] = InverseMix(k[Rounds - 1]);

  // Decryption runs the keys backwards; the keys of the mixed rounds pass
  // through the inverse mixing, since the decryption tables mix after
  // substituting.
  std::uint64_t* d = schedule.Decode;
  d[0] = k[Rounds - 1];
  for (int r = 1; r < Rounds - 1; ++r) d[r] = InverseMix(k[Rounds - 1 - r]);
  d[Rounds - 1] = k[0];

  SecureZero(b, sizeof b);
  SecureZero(expanded, sizeof expanded);
  SecureZero(preliminary, sizeof preliminary);
  SecureZero(&chain, sizeof chain);
}

}  // namespace vexo
