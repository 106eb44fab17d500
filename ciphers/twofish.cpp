#include "ciphers/twofish.h"

#include <array>
#include <cstring>

#include "cipher/block_loops.h"
#include "protection/bytes.h"

namespace vexo {

namespace {

using TByteTable = std::array<std::uint8_t, 256>;
using TWordTable = std::array<std::uint32_t, 256>;

// The permutations q0 and q1 are built from four 4-bit permutations each, by
// the construction of the published Twofish: the byte is split into nibbles
// a and b, which are mixed, sent through t0/t1, mixed again and sent through
// t2/t3; the result is 16 b + a.
using TNibbleTables = std::uint8_t[4][16];
constexpr TNibbleTables Q0Nibbles = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
};
constexpr TNibbleTables Q1Nibbles = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
};

constexpr TByteTable MakeQ(const TNibbleTables& t) {
  // a xor (b rotated right by one bit within the nibble) xor 8a, mod 16.
  constexpr auto mix = [](unsigned a, unsigned b) { return (a ^ ((b >> 1 | b << 3) & 15) ^ (a << 3 & 15)); };
  TByteTable q{};
  for (unsigned x = 0; x < 256; ++x) {
    const unsigned a0 = x >> 4, b0 = x & 15;
    const unsigned a2 = t[0][a0 ^ b0], b2 = t[1][mix(a0, b0)];
    const unsigned a4 = t[2][a2 ^ b2], b4 = t[3][mix(a2, b2)];
    q[x] = static_cast<std::uint8_t>(b4 << 4 | a4);
  }
  return q;
}

constexpr TByteTable Q0 = MakeQ(Q0Nibbles);
constexpr TByteTable Q1 = MakeQ(Q1Nibbles);
static_assert(Q0[0] == 0xA9 && Q0[1] == 0x67 && Q0[2] == 0xB3 && Q0[3] == 0xE8 && Q0[4] == 0x04 &&
              Q0[5] == 0xFD && Q0[6] == 0xA3 && Q0[7] == 0x76);
static_assert(Q1[0] == 0x75 && Q1[1] == 0xF3 && Q1[2] == 0xC6 && Q1[3] == 0xF4 && Q1[4] == 0xDB &&
              Q1[5] == 0x7B && Q1[6] == 0xFB && Q1[7] == 0xC8);

// Multiplication in GF(2^8) modulo Poly (with its x^8 term).
constexpr std::uint8_t GfMultiply(unsigned a, unsigned b, unsigned poly) {
  unsigned product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a <<= 1;
    if (a & 0x100) a ^= poly;
  }
  return static_cast<std::uint8_t>(product);
}

// The MDS matrix over GF(2^8) modulo x^8 + x^6 + x^5 + x^3 + 1.
constexpr unsigned MdsPoly = 0x169;
constexpr std::uint8_t Mds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};

// M[j][x]: column j of the MDS matrix times the last q stage of byte j
// (q1 for bytes 0 and 2, q0 for bytes 1 and 3); row i gives byte i.
using TMdsTables = std::array<TWordTable, 4>;
constexpr TMdsTables MakeMdsTables() {
  TMdsTables m{};
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned x = 0; x < 256; ++x) {
      const std::uint8_t s = j % 2 == 0 ? Q1[x] : Q0[x];
      std::uint32_t word = 0;
      for (unsigned i = 0; i < 4; ++i) word |= std::uint32_t{GfMultiply(Mds[i][j], s, MdsPoly)} << (8 * i);
      m[j][x] = word;
    }
  return m;
}

constexpr TMdsTables MdsTables = MakeMdsTables();
static_assert(MdsTables[0][0] == 0xBCBC3275u && MdsTables[0][3] == 0xB3B3C9F4u);
static_assert(MdsTables[1][0] == 0xA9D93939u && MdsTables[1][3] == 0xE8D2A6A6u);
static_assert(MdsTables[2][0] == 0xBC75BC32u && MdsTables[2][3] == 0xB3F4B3C9u);
static_assert(MdsTables[3][0] == 0xD939A9D9u && MdsTables[3][3] == 0xD2A6E8D2u);

// The q stages of the chain of byte j, from the outermost (stage 4, 256-bit
// keys only) inward to stage 1; the chain then ends in MdsTables[j].
constexpr const TByteTable* Stages[4][4] = {
    {&Q1, &Q1, &Q0, &Q0},  // byte 0: stage 4, 3, 2, 1
    {&Q0, &Q1, &Q1, &Q0},  // byte 1
    {&Q0, &Q0, &Q0, &Q1},  // byte 2
    {&Q1, &Q0, &Q1, &Q1},  // byte 3
};

constexpr unsigned ByteOf(std::uint32_t word, unsigned j) { return word >> (8 * j) & 0xFF; }

// The chain of byte Y in position J under the K key words L (K = 2, 3, 4):
// each stage is a q lookup followed by the xor with byte J of its key word.
template <int K>
inline std::uint32_t Chain(unsigned y, unsigned j, const std::uint32_t* l) noexcept {
  if constexpr (K == 4) y = (*Stages[j][0])[y] ^ ByteOf(l[3], j);
  if constexpr (K >= 3) y = (*Stages[j][1])[y] ^ ByteOf(l[2], j);
  y = (*Stages[j][2])[y] ^ ByteOf(l[1], j);
  y = (*Stages[j][3])[y] ^ ByteOf(l[0], j);
  return MdsTables[j][y];
}

template <int K>
inline std::uint32_t H(std::uint32_t x, const std::uint32_t* l) noexcept {
  return Chain<K>(ByteOf(x, 0), 0, l) ^ Chain<K>(ByteOf(x, 1), 1, l) ^ Chain<K>(ByteOf(x, 2), 2, l) ^
         Chain<K>(ByteOf(x, 3), 3, l);
}

// One Reed-Solomon step of the S-box key words, as a shift register over
// GF(2^8) modulo x^8 + x^6 + x^3 + x^2 + 1.
constexpr std::uint32_t RsStep(std::uint32_t r) {
  const std::uint32_t b = r >> 24;
  const std::uint32_t g2 = ((b << 1) ^ (b & 0x80 ? 0x14D : 0)) & 0xFF;
  const std::uint32_t g3 = ((b >> 1) ^ (b & 1 ? 0xA6 : 0)) ^ g2;
  return (r << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ b;
}

constexpr std::uint32_t ReedSolomon(std::uint32_t even, std::uint32_t odd) {
  std::uint32_t r = odd;
  for (int i = 0; i < 4; ++i) r = RsStep(r);
  r ^= even;
  for (int i = 0; i < 4; ++i) r = RsStep(r);
  return r;
}

template <int K>
void MakeRoundKeys(std::uint32_t* k, const std::uint32_t* even, const std::uint32_t* odd, bool doubleB) noexcept {
  constexpr std::uint32_t Rho = 0x01010101;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const std::uint32_t a = H<K>(2 * i * Rho, even);
    const std::uint32_t b = RotateLeft(H<K>((2 * i + 1) * Rho, odd), 8);
    k[2 * i] = a + b;
    k[2 * i + 1] = RotateLeft(a + (doubleB ? b << 1 : b >> 1), 9);
  }
}

template <int K>
void MakeTables(std::uint32_t (&t)[4][256], const std::uint32_t* sboxKey) noexcept {
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned x = 0; x < 256; ++x) t[j][x] = Chain<K>(x, j, sboxKey);
}

template <int K>
void Schedule(TTwofishKey& key, const std::uint32_t* words, bool doubleB) noexcept {
  std::uint32_t even[K], odd[K], sboxKey[K];
  for (int i = 0; i < K; ++i) {
    even[i] = words[2 * i];
    odd[i] = words[2 * i + 1];
    sboxKey[K - 1 - i] = ReedSolomon(even[i], odd[i]);
  }
  MakeRoundKeys<K>(key.K, even, odd, doubleB);
  MakeTables<K>(key.T, sboxKey);
  SecureZero(even, sizeof even);
  SecureZero(odd, sizeof odd);
  SecureZero(sboxKey, sizeof sboxKey);
}

// g(X), and g(ROL(X, 8)) read straight from X's bytes.
inline std::uint32_t G0(const std::uint32_t (&t)[4][256], std::uint32_t x) noexcept {
  return t[0][x & 0xFF] ^ t[1][x >> 8 & 0xFF] ^ t[2][x >> 16 & 0xFF] ^ t[3][x >> 24];
}
inline std::uint32_t G1(const std::uint32_t (&t)[4][256], std::uint32_t x) noexcept {
  return t[0][x >> 24] ^ t[1][x & 0xFF] ^ t[2][x >> 8 & 0xFF] ^ t[3][x >> 16 & 0xFF];
}

// A block is four little-endian words.
using TBlock = TBlockWords<std::uint32_t, 4>;

// N blocks of four words in lockstep: the lookups of one block do not wait
// for another's, so the processor overlaps them.
template <int N>
inline void EncryptWords(const TTwofishKey& key, TBlock (&r)[N]) noexcept {
  const std::uint32_t* k = key.K;
  for (int i = 0; i < N; ++i)
    for (int w = 0; w < 4; ++w) r[i][w] ^= k[w];
#pragma GCC unroll 8
  for (int d = 0; d < 8; ++d) {
    const std::uint32_t* rk = k + 8 + 4 * d;
    for (int i = 0; i < N; ++i) {
      const std::uint32_t t0 = G0(key.T, r[i][0]), t1 = G1(key.T, r[i][1]);
      r[i][2] = RotateRight(r[i][2] ^ (t0 + t1 + rk[0]), 1);
      r[i][3] = RotateLeft(r[i][3], 1) ^ (t0 + 2 * t1 + rk[1]);
    }
    for (int i = 0; i < N; ++i) {
      const std::uint32_t t0 = G0(key.T, r[i][2]), t1 = G1(key.T, r[i][3]);
      r[i][0] = RotateRight(r[i][0] ^ (t0 + t1 + rk[2]), 1);
      r[i][1] = RotateLeft(r[i][1], 1) ^ (t0 + 2 * t1 + rk[3]);
    }
  }
  // The output is (R2, R3, R0, R1) under the output whitening.
  for (int i = 0; i < N; ++i) {
    const std::uint32_t r0 = r[i][0], r1 = r[i][1];
    r[i][0] = r[i][2] ^ k[4];
    r[i][1] = r[i][3] ^ k[5];
    r[i][2] = r0 ^ k[6];
    r[i][3] = r1 ^ k[7];
  }
}

template <int N>
inline void DecryptWords(const TTwofishKey& key, TBlock (&r)[N]) noexcept {
  const std::uint32_t* k = key.K;
  for (int i = 0; i < N; ++i) {
    const std::uint32_t w0 = r[i][0], w1 = r[i][1];
    r[i][0] = r[i][2] ^ k[6];
    r[i][1] = r[i][3] ^ k[7];
    r[i][2] = w0 ^ k[4];
    r[i][3] = w1 ^ k[5];
  }
#pragma GCC unroll 8
  for (int d = 7; d >= 0; --d) {
    const std::uint32_t* rk = k + 8 + 4 * d;
    for (int i = 0; i < N; ++i) {
      const std::uint32_t t0 = G0(key.T, r[i][2]), t1 = G1(key.T, r[i][3]);
      r[i][0] = RotateLeft(r[i][0], 1) ^ (t0 + t1 + rk[2]);
      r[i][1] = RotateRight(r[i][1] ^ (t0 + 2 * t1 + rk[3]), 1);
    }
    for (int i = 0; i < N; ++i) {
      const std::uint32_t t0 = G0(key.T, r[i][0]), t1 = G1(key.T, r[i][1]);
      r[i][2] = RotateLeft(r[i][2], 1) ^ (t0 + t1 + rk[0]);
      r[i][3] = RotateRight(r[i][3] ^ (t0 + 2 * t1 + rk[1]), 1);
    }
  }
  for (int i = 0; i < N; ++i)
    for (int w = 0; w < 4; ++w) r[i][w] ^= k[w];
}

// The block loops' word routines.
struct TwofishWords {
  using Context = const TTwofishKey&;
  using Block = TBlock;
  static constexpr std::array EncodeGroups{2, 1};
  static constexpr std::array DecodeGroups{2, 1};

  static Block Load(const std::uint8_t* p) noexcept {
    return {{LoadLE32(p), LoadLE32(p + 4), LoadLE32(p + 8), LoadLE32(p + 12)}};
  }
  static void Store(std::uint8_t* p, const Block& r) noexcept {
    for (int w = 0; w < 4; ++w) StoreLE32(p + 4 * w, r[w]);
  }
  template <int N>
  static void Encrypt(Context key, Block (&r)[N]) noexcept {
    EncryptWords(key, r);
  }
  template <int N>
  static void Decrypt(Context key, Block (&r)[N]) noexcept {
    DecryptWords(key, r);
  }
};

using TwofishLoops = TBlockLoops<TwofishWords>;

}  // namespace

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_Twofish".
const std::uint8_t TCipher_Twofish::KnownAnswerVector[32] = {
    0xa5, 0x53, 0x57, 0x03, 0xef, 0x33, 0x48, 0x79, 0x9f, 0x22, 0xb4, 0x54, 0x97, 0x05, 0x84, 0x19,
    0x87, 0xbd, 0x83, 0x1c, 0x4d, 0xae, 0x12, 0x13, 0x60, 0x7c, 0x7c, 0xd1, 0x98, 0x45, 0x02, 0x19};

void TCipher_Twofish::EncodeBlock(void* block) { TwofishLoops::EncodeBlock(Key(), block); }

void TCipher_Twofish::DecodeBlock(void* block) { TwofishLoops::DecodeBlock(Key(), block); }

void TCipher_Twofish::EncodeBlocks(void* blocks, std::int64_t count) {
  TwofishLoops::EncodeBlocks(Key(), blocks, count);
}

void TCipher_Twofish::DecodeBlocks(void* blocks, std::int64_t count) {
  TwofishLoops::DecodeBlocks(Key(), blocks, count);
}

void TCipher_Twofish::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                                  bool doubleFeedback) {
  TwofishLoops::EncodeChain(Key(), source, dest, count, feedback, doubleFeedback);
}

void TCipher_Twofish::BuildSchedule(const std::uint8_t* key, std::int32_t size, TOddRoundKey rule) {
  // Short keys are zero-padded to the next Twofish key length: 16, 24 or 32 bytes.
  std::uint8_t padded[32] = {};
  if (size > 0) std::memcpy(padded, key, static_cast<std::size_t>(size));
  std::uint32_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = LoadLE32(padded + 4 * i);

  const bool doubleB = rule == TOddRoundKey::DoubleB;
  if (size <= 16)
    Schedule<2>(Key(), words, doubleB);
  else if (size <= 24)
    Schedule<3>(Key(), words, doubleB);
  else
    Schedule<4>(Key(), words, doubleB);
  SecureZero(padded, sizeof padded);
  SecureZero(words, sizeof words);
}

}  // namespace vexo
