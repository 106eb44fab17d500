#include "ciphers/twofish.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "cipher/block_loops.h"
#include "protection/bytes.h"
#include "protection/compiler.h"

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

// The outermost q stage of each key length for the four byte positions at
// once: byte j of OuterStages[K - 2][x] is that stage's q of x in position
// j. Every chain the schedule runs starts from the same byte in all four
// positions, so one lookup and one xor with the stage's key word give the
// first stage of all four.
using TOuterStages = std::array<TWordTable, 3>;
constexpr TOuterStages MakeOuterStages() {
  TOuterStages outer{};
  for (unsigned k = 2; k <= 4; ++k)
    for (unsigned x = 0; x < 256; ++x)
      for (unsigned j = 0; j < 4; ++j) outer[k - 2][x] |= std::uint32_t{(*Stages[j][4 - k])[x]} << (8 * j);
  return outer;
}
constexpr TOuterStages OuterStages = MakeOuterStages();

// The four chains of byte X, one in each position J, under the K key words L
// (K = 2, 3, 4), each ending in its MDS column: after the outermost stage
// each stage is a q lookup followed by the xor with byte J of its key word.
template <int K>
inline void Chains(unsigned x, const std::uint32_t* l, std::uint32_t (&out)[4]) noexcept {
  const std::uint32_t outer = OuterStages[K - 2][x] ^ l[K - 1];
  for (unsigned j = 0; j < 4; ++j) {
    unsigned y = ByteOf(outer, j);
    if constexpr (K == 4) y = (*Stages[j][1])[y] ^ ByteOf(l[2], j);
    if constexpr (K >= 3) y = (*Stages[j][2])[y] ^ ByteOf(l[1], j);
    y = (*Stages[j][3])[y] ^ ByteOf(l[0], j);
    out[j] = MdsTables[j][y];
  }
}

// h(X, L) of the byte X repeated in all four positions.
template <int K>
inline std::uint32_t H(unsigned x, const std::uint32_t* l) noexcept {
  std::uint32_t column[4];
  Chains<K>(x, l, column);
  return column[0] ^ column[1] ^ column[2] ^ column[3];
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
  for (unsigned i = 0; i < 20; ++i) {
    const std::uint32_t a = H<K>(2 * i, even);
    const std::uint32_t b = RotateLeft(H<K>(2 * i + 1, odd), 8);
    k[2 * i] = a + b;
    k[2 * i + 1] = RotateLeft(a + (doubleB ? b << 1 : b >> 1), 9);
  }
}

template <int K>
void MakeTables(std::uint32_t (&t)[4][256], const std::uint32_t* sboxKey) noexcept {
  for (unsigned x = 0; x < 256; ++x) {
    std::uint32_t column[4];
    Chains<K>(x, sboxKey, column);
    for (unsigned j = 0; j < 4; ++j) t[j][x] = column[j];
  }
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
  TwofishMakeTables(key.T, sboxKey, K);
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

void TwofishMakeTablesPortable(std::uint32_t (&tables)[4][256], const std::uint32_t* sboxKey, int words) noexcept {
  if (words == 2)
    MakeTables<2>(tables, sboxKey);
  else if (words == 3)
    MakeTables<3>(tables, sboxKey);
  else
    MakeTables<4>(tables, sboxKey);
}

#if defined(__x86_64__)

namespace {

// The chains for 32 bytes at once: each q computed from its nibble tables as
// MakeQ does, and the MDS column's products as lookups of nibbles, with byte
// shuffles as the 16-entry lookups.
using V = __m256i;

#define VEXO_AVX2 VEXO_TARGET_AVX2 VEXO_ALWAYS_INLINE

VEXO_AVX2 V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
VEXO_AVX2 V Shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
VEXO_AVX2 V Nibbles(const std::uint8_t (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// The mixing of MakeQ as lookups: the nibble b rotated right by one bit, and
// 8a mod 16.
constexpr auto MixTables = [] {
  struct {
    std::uint8_t Rotated[16], Eight[16];
  } m{};
  for (unsigned n = 0; n < 16; ++n) {
    m.Rotated[n] = static_cast<std::uint8_t>((n >> 1 | n << 3) & 15);
    m.Eight[n] = static_cast<std::uint8_t>(n << 3 & 15);
  }
  return m;
}();

struct TQVectors {
  V t[4];
};
VEXO_AVX2 TQVectors QVectors(const TNibbleTables& t) { return {{Nibbles(t[0]), Nibbles(t[1]), Nibbles(t[2]), Nibbles(t[3])}}; }

struct TMixVectors {
  V rotated, eight, low;
};

VEXO_AVX2 V Mix(const TMixVectors& m, V a, V b) { return Xor(Xor(a, Shuffle(m.rotated, b)), Shuffle(m.eight, a)); }

VEXO_AVX2 V Q(const TQVectors& q, const TMixVectors& m, V x) {
  const V a0 = _mm256_and_si256(_mm256_srli_epi16(x, 4), m.low), b0 = _mm256_and_si256(x, m.low);
  const V a2 = Shuffle(q.t[0], Xor(a0, b0)), b2 = Shuffle(q.t[1], Mix(m, a0, b0));
  const V a4 = Shuffle(q.t[2], Xor(a2, b2)), b4 = Shuffle(q.t[3], Mix(m, a2, b2));
  // b4 is below 16 in every byte, so the 16-bit shift keeps it in its byte.
  return _mm256_or_si256(_mm256_slli_epi16(b4, 4), a4);
}

VEXO_AVX2 V KeyByte(std::uint32_t word, unsigned j) { return _mm256_set1_epi8(static_cast<char>(ByteOf(word, j))); }

// Products with the MDS matrix's factors 5B and EF as lookups of the low
// and the high nibble, whose products are xored.
struct TProductTables {
  std::uint8_t Low[2][16], High[2][16];
};
constexpr TProductTables ProductTables = [] {
  TProductTables p{};
  constexpr unsigned Factors[2] = {0x5B, 0xEF};
  for (unsigned f = 0; f < 2; ++f)
    for (unsigned n = 0; n < 16; ++n) {
      p.Low[f][n] = GfMultiply(Factors[f], n, MdsPoly);
      p.High[f][n] = GfMultiply(Factors[f], n << 4, MdsPoly);
    }
  return p;
}();

struct TProductVectors {
  V low[2], high[2];
};

// Which product of s = the last q stage each byte of Mj[x] is: 0 for s
// itself (factor 01), 1 for 5B s, 2 for EF s.
constexpr unsigned ProductOf(unsigned row, unsigned j) { return Mds[row][j] == 0x01 ? 0 : Mds[row][j] == 0x5B ? 1 : 2; }

// 32 entries x, x + 1, ... of table J from their bytes S after the last q
// stage: the four bytes of each word interleaved, then the 128-bit halves put
// back in order (the interleaving works within each half).
template <unsigned J>
VEXO_AVX2 void StoreColumn(std::uint32_t* out, V s, const TProductVectors& p, V low) {
  const V sLow = _mm256_and_si256(s, low), sHigh = _mm256_and_si256(_mm256_srli_epi16(s, 4), low);
  const V products[3] = {s, Xor(Shuffle(p.low[0], sLow), Shuffle(p.high[0], sHigh)),
                         Xor(Shuffle(p.low[1], sLow), Shuffle(p.high[1], sHigh))};
  const V b0 = products[ProductOf(0, J)], b1 = products[ProductOf(1, J)];
  const V b2 = products[ProductOf(2, J)], b3 = products[ProductOf(3, J)];
  const V low01 = _mm256_unpacklo_epi8(b0, b1), high01 = _mm256_unpackhi_epi8(b0, b1);
  const V low23 = _mm256_unpacklo_epi8(b2, b3), high23 = _mm256_unpackhi_epi8(b2, b3);
  const V w0 = _mm256_unpacklo_epi16(low01, low23), w1 = _mm256_unpackhi_epi16(low01, low23);
  const V w2 = _mm256_unpacklo_epi16(high01, high23), w3 = _mm256_unpackhi_epi16(high01, high23);
  V* v = reinterpret_cast<V*>(out);
  _mm256_storeu_si256(v, _mm256_permute2x128_si256(w0, w1, 0x20));
  _mm256_storeu_si256(v + 1, _mm256_permute2x128_si256(w2, w3, 0x20));
  _mm256_storeu_si256(v + 2, _mm256_permute2x128_si256(w0, w1, 0x31));
  _mm256_storeu_si256(v + 3, _mm256_permute2x128_si256(w2, w3, 0x31));
}

// Table J from the chain of every byte in position J: the outermost stage's
// q of x, in order, is the q table itself; the inner stages and the last one,
// which the portable routine takes from the MDS table, are computed.
template <int K, unsigned J>
VEXO_AVX2 void MakeTableAvx2(std::uint32_t (&t)[256], const std::uint32_t* l, const TQVectors (&q)[2],
                             const TMixVectors& mix, const TProductVectors& products) {
  const TByteTable& outer = *Stages[J][4 - K];
  const TQVectors& last = q[J % 2 == 0 ? 1 : 0];
  for (unsigned x = 0; x < 256; x += 32) {
    V v = Xor(_mm256_loadu_si256(reinterpret_cast<const V*>(outer.data() + x)), KeyByte(l[K - 1], J));
    for (unsigned c = 5 - K; c < 4; ++c) v = Xor(Q(q[Stages[J][c] == &Q1], mix, v), KeyByte(l[3 - c], J));
    StoreColumn<J>(t + x, Q(last, mix, v), products, mix.low);
  }
}

template <int K>
VEXO_TARGET_AVX2 void MakeTablesAvx2(std::uint32_t (&t)[4][256], const std::uint32_t* l) noexcept {
  const TQVectors q[2] = {QVectors(Q0Nibbles), QVectors(Q1Nibbles)};
  const TMixVectors mix{Nibbles(MixTables.Rotated), Nibbles(MixTables.Eight), _mm256_set1_epi8(15)};
  const TProductVectors products{{Nibbles(ProductTables.Low[0]), Nibbles(ProductTables.Low[1])},
                                 {Nibbles(ProductTables.High[0]), Nibbles(ProductTables.High[1])}};
  MakeTableAvx2<K, 0>(t[0], l, q, mix, products);
  MakeTableAvx2<K, 1>(t[1], l, q, mix, products);
  MakeTableAvx2<K, 2>(t[2], l, q, mix, products);
  MakeTableAvx2<K, 3>(t[3], l, q, mix, products);
}

#undef VEXO_AVX2

}  // namespace

void TwofishMakeTablesAvx2(std::uint32_t (&tables)[4][256], const std::uint32_t* sboxKey, int words) noexcept {
  if (words == 2)
    MakeTablesAvx2<2>(tables, sboxKey);
  else if (words == 3)
    MakeTablesAvx2<3>(tables, sboxKey);
  else
    MakeTablesAvx2<4>(tables, sboxKey);
}

#else

void TwofishMakeTablesAvx2(std::uint32_t (&tables)[4][256], const std::uint32_t* sboxKey, int words) noexcept {
  TwofishMakeTablesPortable(tables, sboxKey, words);
}

#endif

TTwofishTablesProc TwofishMakeTables = TwofishMakeTablesPortable;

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
