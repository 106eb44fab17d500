#include "ciphers/square.h"

#include <array>
#include <cstring>

#include "cipher/block_loops.h"
#include "protection/bytes.h"
#include "protection/square_field.h"

namespace vexo {

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Square".
const std::uint8_t TCipher_Square::KnownAnswerVector[32] = {
    0x43, 0x9c, 0xa6, 0xc4, 0x67, 0xe8, 0x2e, 0x47, 0x22, 0x95, 0x66, 0x85, 0x06, 0x39, 0x6a, 0xc9,
    0x18, 0x21, 0x20, 0xf7, 0x44, 0x36, 0xf1, 0x61, 0x7d, 0x14, 0x90, 0xb1, 0xa9, 0x68, 0x56, 0xc7};

namespace {

using square_field::Mul;

// The word whose bytes, least significant first, are the column c times s.
constexpr std::uint32_t ColumnWord(const std::uint8_t (&c)[4], std::uint8_t s) {
  return std::uint32_t{Mul(c[0], s)} | std::uint32_t{Mul(c[1], s)} << 8 | std::uint32_t{Mul(c[2], s)} << 16 |
         std::uint32_t{Mul(c[3], s)} << 24;
}

// One direction's tables: T[k][x] = ROL(T[0][x], 8k) carries substitution
// and the mixing of one row element; S is the plain substitution of the
// last round.
struct TRoundTables {
  std::uint32_t T[4][256];
  std::uint8_t S[256];
};

constexpr TRoundTables MakeRoundTables(const std::array<std::uint8_t, 256>& s, const std::uint8_t (&column)[4]) {
  TRoundTables t{};
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint32_t w = ColumnWord(column, s[x]);
    for (unsigned k = 0; k < 4; ++k) t.T[k][x] = RotateLeft(w, 8 * k);
    t.S[x] = s[x];
  }
  return t;
}

constexpr std::uint8_t MixColumn[4] = {0x02, 0x01, 0x01, 0x03};    // first row of the mixing matrix
constexpr std::uint8_t UnmixColumn[4] = {0x0E, 0x09, 0x0D, 0x0B};  // first row of its inverse

constexpr TRoundTables Encryption = MakeRoundTables(square_field::SBox, MixColumn);
constexpr TRoundTables Decryption = MakeRoundTables(square_field::SBoxInverse, UnmixColumn);
static_assert(Encryption.T[0][0] == 0x26B1B197 && Encryption.T[0][1] == 0xA7CECE69 &&
              Encryption.T[0][2] == 0xB0C3C373 && Encryption.T[0][3] == 0x4A9595DF);
static_assert(Decryption.T[0][0] == 0x02BC68E3 && Decryption.T[0][1] == 0x0C628555 &&
              Decryption.T[0][2] == 0x31233F2A && Decryption.T[0][3] == 0xF713AB61);

// The key schedule's mixing table: the mixing column times x, unsubstituted.
constexpr std::array<std::uint32_t, 256> MakeKeyTable() {
  std::array<std::uint32_t, 256> t{};
  for (unsigned x = 0; x < 256; ++x) t[x] = ColumnWord(MixColumn, static_cast<std::uint8_t>(x));
  return t;
}
constexpr std::array<std::uint32_t, 256> KeyTable = MakeKeyTable();
static_assert(KeyTable[1] == 0x03010102);

inline unsigned ByteOf(std::uint32_t w, int i) noexcept { return w >> (8 * i) & 0xFF; }

// The row mixing of the key schedule on one row word.
inline std::uint32_t Theta(std::uint32_t row) noexcept {
  return KeyTable[ByteOf(row, 0)] ^ RotateLeft(KeyTable[ByteOf(row, 1)], 8) ^
         RotateLeft(KeyTable[ByteOf(row, 2)], 16) ^ RotateLeft(KeyTable[ByteOf(row, 3)], 24);
}

// Eight rounds on N independent blocks in lockstep; each new row i takes
// column i of the old matrix.
template <int N>
inline void Crypt(const TRoundTables& t, const std::uint32_t (*k)[4], TBlockWords<std::uint32_t, 4> (&w)[N]) noexcept {
  for (int b = 0; b < N; ++b)
    for (int i = 0; i < 4; ++i) w[b][i] ^= k[0][i];
#pragma GCC unroll 7
  for (int r = 1; r < 8; ++r) {
    for (int b = 0; b < N; ++b) {
      std::uint32_t next[4];
      for (int i = 0; i < 4; ++i)
        next[i] = t.T[0][ByteOf(w[b][0], i)] ^ t.T[1][ByteOf(w[b][1], i)] ^ t.T[2][ByteOf(w[b][2], i)] ^
                  t.T[3][ByteOf(w[b][3], i)] ^ k[r][i];
      for (int i = 0; i < 4; ++i) w[b][i] = next[i];
    }
  }
  for (int b = 0; b < N; ++b) {
    std::uint32_t next[4];
    for (int i = 0; i < 4; ++i)
      next[i] = (std::uint32_t{t.S[ByteOf(w[b][0], i)]} | std::uint32_t{t.S[ByteOf(w[b][1], i)]} << 8 |
                 std::uint32_t{t.S[ByteOf(w[b][2], i)]} << 16 | std::uint32_t{t.S[ByteOf(w[b][3], i)]} << 24) ^
                k[8][i];
    for (int i = 0; i < 4; ++i) w[b][i] = next[i];
  }
}

// The block loops' word routines: a block is four little-endian row words.
struct SquareWords {
  using Context = const TSquareKey&;
  using Block = TBlockWords<std::uint32_t, 4>;
  static constexpr std::array EncodeGroups{2, 1};
  static constexpr std::array DecodeGroups{2, 1};

  static Block Load(const std::uint8_t* p) noexcept {
    return {{LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8), LoadLE32(p + 12)}};
  }
  static void Store(std::uint8_t* p, const Block& w) noexcept {
    for (int i = 0; i < 4; ++i) StoreLE32(p + 4 * i, w[i]);
  }
  template <int N>
  static void Encrypt(Context key, Block (&w)[N]) noexcept {
    Crypt<N>(Encryption, key.Encode, w);
  }
  template <int N>
  static void Decrypt(Context key, Block (&w)[N]) noexcept {
    Crypt<N>(Decryption, key.Decode, w);
  }
};

using SquareLoops = TBlockLoops<SquareWords>;

}  // namespace

void TCipher_Square::EncodeBlock(void* block) { SquareLoops::EncodeBlock(Key(), block); }

void TCipher_Square::DecodeBlock(void* block) { SquareLoops::DecodeBlock(Key(), block); }

void TCipher_Square::EncodeBlocks(void* blocks, std::int64_t count) { SquareLoops::EncodeBlocks(Key(), blocks, count); }

void TCipher_Square::DecodeBlocks(void* blocks, std::int64_t count) { SquareLoops::DecodeBlocks(Key(), blocks, count); }

void TCipher_Square::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                                 bool doubleFeedback) {
  SquareLoops::EncodeChain(Key(), source, dest, count, feedback, doubleFeedback);
}

void TCipher_Square::SetupKey(const std::uint8_t* key, std::int32_t size) {
  TSquareKey& schedule = Key();
  auto& e = schedule.Encode;
  auto& d = schedule.Decode;

  // k0 is the key followed by zero bytes up to 16.
  std::uint8_t bytes[16] = {};
  if (size > 0) std::memcpy(bytes, key, static_cast<std::size_t>(size));
  for (int i = 0; i < 4; ++i) e[0][i] = LoadLE32(bytes + 4 * i);
  SecureZero(bytes, sizeof bytes);

  // Each round key evolves from the previous one before that is mixed:
  // the mixing of E(t-1) comes after E(t) has been derived from it. The
  // decryption keys are the unmixed ones in reverse order, which folds the
  // inverse mixing into the decryption tables.
  for (int t = 1; t < TSquareKey::RoundKeys; ++t) {
    const std::uint32_t* prev = e[t - 1];
    std::uint32_t* next = e[t];
    next[0] = prev[0] ^ RotateRight(prev[3], 8) ^ (1u << (t - 1));
    next[1] = prev[1] ^ next[0];
    next[2] = prev[2] ^ next[1];
    next[3] = prev[3] ^ next[2];
    for (int i = 0; i < 4; ++i) {
      d[8 - t][i] = next[i];
      e[t - 1][i] = Theta(e[t - 1][i]);
    }
  }
  for (int i = 0; i < 4; ++i) d[8][i] = e[0][i];
}

}  // namespace vexo
