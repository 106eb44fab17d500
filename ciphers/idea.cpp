#include "ciphers/idea.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cipher/block_loops.h"
#include "protection/bytes.h"

namespace vexo {

// The class's known answer: the 32-byte test pattern encrypted in cmCTS
// under the key "TCipher_IDEA".
const std::uint8_t TCipher_IDEA::KnownAnswerVector[32] = {
    0x8c, 0x65, 0xca, 0xd8, 0x43, 0xe7, 0x99, 0x93, 0xed, 0x41, 0xea, 0x48, 0xfd, 0x66, 0x50, 0x94,
    0xa2, 0x25, 0x6d, 0xd7, 0xb1, 0xd0, 0x9a, 0x23, 0x3d, 0xd2, 0xe8, 0xec, 0xc9, 0x45, 0x7f, 0x7e};

namespace {

// Multiplication modulo 65537 with 0 standing for 65536. The product of two
// nonzero words is below 2^32 and nonzero, since 65537 is prime; a zero
// product therefore means a zero operand, where the result is 1 - a - b.
//
// The block function keeps its words lazily reduced: a word's low 16 bits
// are its value, the bits above are whatever the additions and subtractions
// left there. Only a multiplication needs its operand exact, so the one
// mask comes at its input, and its result is left unmasked: the chain of
// multiplications through a round then carries no mask after the
// subtraction, and no mask after the XOR or addition that follows it is
// needed either. The borrow of lo - hi is added straight back (a subtract
// and an add with carry), so the reduction costs two steps after the halves.
inline std::uint32_t Mul(std::uint32_t a, std::uint32_t b) noexcept {
  a &= 0xFFFF;
  const std::uint32_t p = a * b;
  if (p == 0) return 1 - a - b;
  const std::uint32_t lo = p & 0xFFFF;
  const std::uint32_t hi = p >> 16;
  std::uint32_t r;
  const bool borrow = __builtin_sub_overflow(lo, hi, &r);
  return r + borrow;
}

inline std::uint16_t Negate(std::uint16_t x) noexcept { return static_cast<std::uint16_t>(-x); }

// The four words of a block, X1 in the high 16 bits of the big-endian value.
struct TWords {
  std::uint32_t X1, X2, X3, X4;
};

inline TWords Split(std::uint64_t v) noexcept {
  return {static_cast<std::uint32_t>(v >> 48), static_cast<std::uint32_t>(v >> 32) & 0xFFFF,
          static_cast<std::uint32_t>(v >> 16) & 0xFFFF, static_cast<std::uint32_t>(v) & 0xFFFF};
}

inline std::uint64_t Join(std::uint32_t y1, std::uint32_t y2, std::uint32_t y3, std::uint32_t y4) noexcept {
  return std::uint64_t{y1} << 48 | std::uint64_t{y2} << 32 | std::uint64_t{y3} << 16 | y4;
}

// The block function on N independent blocks in lockstep, so that the long
// multiplication chains of one block overlap those of the others. Both
// directions run it, with the encryption or the decryption subkeys.
template <int N>
inline void Crypt(const std::uint16_t* k, std::uint64_t* v) noexcept {
  TWords w[N];
  for (int i = 0; i < N; ++i) w[i] = Split(v[i]);
#pragma GCC unroll 8
  for (int round = 0; round < 8; ++round, k += 6) {
    for (int i = 0; i < N; ++i) {
      TWords& x = w[i];
      x.X1 = Mul(x.X1, k[0]);
      x.X2 += k[1];
      x.X3 += k[2];
      x.X4 = Mul(x.X4, k[3]);
      std::uint32_t t0 = Mul(x.X1 ^ x.X3, k[4]);
      const std::uint32_t t1 = Mul((x.X2 ^ x.X4) + t0, k[5]);
      t0 += t1;
      x.X1 ^= t1;
      x.X4 ^= t0;
      const std::uint32_t x2 = x.X3 ^ t1;  // the middle words change places
      x.X3 = x.X2 ^ t0;
      x.X2 = x2;
    }
  }
  // The output transformation takes the middle words crosswise, undoing the
  // last exchange; the words are reduced to 16 bits here.
  for (int i = 0; i < N; ++i) {
    const TWords& x = w[i];
    v[i] = Join(Mul(x.X1, k[0]) & 0xFFFF, (x.X3 + k[1]) & 0xFFFF, (x.X2 + k[2]) & 0xFFFF, Mul(x.X4, k[3]) & 0xFFFF);
  }
}

#if defined(__SSE2__)
// Eight blocks at once, one block per 16-bit lane: the vector X[w] holds
// word w of every block.
namespace sse2 {

inline __m128i Add(__m128i a, __m128i b) noexcept { return _mm_add_epi16(a, b); }

// The word multiplication lane by lane. For nonzero operands the result is
// lo - hi, plus 1 where lo < hi; a zero operand gives lo = hi = 0, where
// that formula yields 0 and 1 - a - b is added instead.
inline __m128i Mul(__m128i a, __m128i b) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i lo = _mm_mullo_epi16(a, b);
  const __m128i hi = _mm_mulhi_epu16(a, b);
  const __m128i hiNotAbove = _mm_cmpeq_epi16(_mm_subs_epu16(hi, lo), zero);  // all ones where hi <= lo
  const __m128i product = _mm_add_epi16(_mm_sub_epi16(lo, hi), _mm_add_epi16(one, hiNotAbove));
  const __m128i anyZero = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
  return _mm_add_epi16(product, _mm_and_si128(anyZero, _mm_sub_epi16(_mm_sub_epi16(one, a), b)));
}

// The block's words are big-endian.
inline __m128i SwapBytes(__m128i v) noexcept { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// Four registers of two blocks each into four registers of one word each;
// the lanes come out in the block order 0 2 4 6 1 3 5 7, which Scatter
// undoes.
inline void Gather(const std::uint8_t* b, __m128i (&x)[4]) noexcept {
  __m128i r[4];
  for (int i = 0; i < 4; ++i) r[i] = SwapBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i)));
  const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  x[0] = _mm_unpacklo_epi64(u0, u2);
  x[1] = _mm_unpackhi_epi64(u0, u2);
  x[2] = _mm_unpacklo_epi64(u1, u3);
  x[3] = _mm_unpackhi_epi64(u1, u3);
}

inline void Scatter(const __m128i (&x)[4], std::uint8_t* b) noexcept {
  const __m128i v0 = _mm_unpacklo_epi16(x[0], x[1]), v1 = _mm_unpacklo_epi16(x[2], x[3]);
  const __m128i v2 = _mm_unpackhi_epi16(x[0], x[1]), v3 = _mm_unpackhi_epi16(x[2], x[3]);
  const __m128i y0 = _mm_unpacklo_epi32(v0, v1), y1 = _mm_unpackhi_epi32(v0, v1);  // blocks 0 2, 4 6
  const __m128i y2 = _mm_unpacklo_epi32(v2, v3), y3 = _mm_unpackhi_epi32(v2, v3);  // blocks 1 3, 5 7
  const __m128i r[4] = {_mm_unpacklo_epi64(y0, y2), _mm_unpackhi_epi64(y0, y2), _mm_unpacklo_epi64(y1, y3),
                        _mm_unpackhi_epi64(y1, y3)};
  for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 16 * i), SwapBytes(r[i]));
}

inline __m128i Subkey(std::uint16_t k) noexcept { return _mm_set1_epi16(static_cast<short>(k)); }

// Sets of eight blocks in lockstep, so that the multiplications of one set
// overlap those of the others.
template <int Sets>
void Crypt(const std::uint16_t* k, std::uint8_t* b) noexcept {
  __m128i x[Sets][4];
  for (int s = 0; s < Sets; ++s) Gather(b + 64 * s, x[s]);
  for (int round = 0; round < 8; ++round, k += 6) {
    const __m128i k0 = Subkey(k[0]), k1 = Subkey(k[1]), k2 = Subkey(k[2]);
    const __m128i k3 = Subkey(k[3]), k4 = Subkey(k[4]), k5 = Subkey(k[5]);
    for (int s = 0; s < Sets; ++s) {
      __m128i(&v)[4] = x[s];
      v[0] = Mul(v[0], k0);
      v[1] = Add(v[1], k1);
      v[2] = Add(v[2], k2);
      v[3] = Mul(v[3], k3);
      __m128i t0 = Mul(_mm_xor_si128(v[0], v[2]), k4);
      const __m128i t1 = Mul(Add(_mm_xor_si128(v[1], v[3]), t0), k5);
      t0 = Add(t0, t1);
      v[0] = _mm_xor_si128(v[0], t1);
      v[3] = _mm_xor_si128(v[3], t0);
      const __m128i v1 = _mm_xor_si128(v[2], t1);
      v[2] = _mm_xor_si128(v[1], t0);
      v[1] = v1;
    }
  }
  for (int s = 0; s < Sets; ++s) {
    const __m128i(&v)[4] = x[s];
    const __m128i y[4] = {Mul(v[0], Subkey(k[0])), Add(v[2], Subkey(k[1])), Add(v[1], Subkey(k[2])),
                          Mul(v[3], Subkey(k[3]))};
    Scatter(y, b + 64 * s);
  }
}

}  // namespace sse2
#endif

}  // namespace

std::uint16_t TCipher_IDEA::Multiply(std::uint16_t a, std::uint16_t b) noexcept {
  return static_cast<std::uint16_t>(Mul(a, b) & 0xFFFF);
}

// The extended Euclidean algorithm on 65537 and x, the coefficients kept to
// 16 bits: 65537 itself does not fit, so the first division step is taken
// apart from the loop.
std::uint16_t TCipher_IDEA::Inverse(std::uint16_t x) noexcept {
  if (x <= 1) return x;
  std::uint16_t t1 = static_cast<std::uint16_t>(65537u / x);
  std::uint32_t y = 65537u % x;
  if (y == 1) return static_cast<std::uint16_t>(1 - t1);
  std::uint16_t t0 = 1;
  std::uint32_t a = x;
  do {
    std::uint32_t q = a / y;
    a %= y;
    t0 = static_cast<std::uint16_t>(t0 + q * t1);
    if (a == 1) return t0;
    q = y / a;
    y %= a;
    t1 = static_cast<std::uint16_t>(t1 + q * t0);
  } while (y != 1);
  return static_cast<std::uint16_t>(1 - t1);
}

namespace {

// The inverses of N words at once (Montgomery's trick): the inverse of their
// product, and from it each one's by three multiplications in two chains,
// where N inversions would take a chain of divisions each.
template <std::size_t N>
void InvertEach(const std::uint16_t (&x)[N], std::uint16_t (&inverse)[N]) noexcept {
  std::uint16_t before[N];  // the product of the words before each
  std::uint16_t product = 1;
  for (std::size_t i = 0; i < N; ++i) {
    before[i] = product;
    product = TCipher_IDEA::Multiply(product, x[i]);
  }
  std::uint16_t rest = TCipher_IDEA::Inverse(product);  // of the words up to I
  for (std::size_t i = N; i-- > 0;) {
    inverse[i] = TCipher_IDEA::Multiply(rest, before[i]);
    rest = TCipher_IDEA::Multiply(rest, x[i]);
  }
  SecureZero(before, sizeof before);
  SecureZero(&product, sizeof product);
  SecureZero(&rest, sizeof rest);
}

// The block loops' word routines: a block is one big-endian word, and both
// directions run the same block function, with the encryption or the
// decryption subkeys. Where the build has SSE2, groups of 16 and 8 blocks go
// through the vector registers, the rest in groups of four in general
// registers, then one by one.
struct IdeaWords {
  using Context = const std::uint16_t*;
  using Block = std::uint64_t;
#if defined(__SSE2__)
  static constexpr std::array EncodeGroups{16, 8, 4, 1};
#else
  static constexpr std::array EncodeGroups{4, 1};
#endif
  static constexpr std::array DecodeGroups = EncodeGroups;

  static Block Load(const std::uint8_t* p) noexcept { return LoadBE64(p); }
  static void Store(std::uint8_t* p, Block v) noexcept { StoreBE64(p, v); }
  template <int N>
  static void Encrypt(Context k, Block (&v)[N]) noexcept {
    Crypt<N>(k, v);
  }
  template <int N>
  static void Decrypt(Context k, Block (&v)[N]) noexcept {
    Crypt<N>(k, v);
  }
#if defined(__SSE2__)
  template <int N, bool Decode>
    requires(N % 8 == 0)
  static void CodeBytes(Context k, std::uint8_t* b) noexcept {
    sse2::Crypt<N / 8>(k, b);
  }
#endif
};

using IdeaLoops = TBlockLoops<IdeaWords>;

}  // namespace

void TCipher_IDEA::EncodeBlock(void* block) { IdeaLoops::EncodeBlock(Key().Encode, block); }

void TCipher_IDEA::DecodeBlock(void* block) { IdeaLoops::DecodeBlock(Key().Decode, block); }

void TCipher_IDEA::EncodeBlocks(void* blocks, std::int64_t count) {
  IdeaLoops::EncodeBlocks(Key().Encode, blocks, count);
}

void TCipher_IDEA::DecodeBlocks(void* blocks, std::int64_t count) {
  IdeaLoops::DecodeBlocks(Key().Decode, blocks, count);
}

void TCipher_IDEA::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                               bool doubleFeedback) {
  IdeaLoops::EncodeChain(Key().Encode, source, dest, count, feedback, doubleFeedback);
}

void TCipher_IDEA::SetupKey(const std::uint8_t* key, std::int32_t size) {
  TIDEAKey& schedule = Key();
  std::uint16_t* z = schedule.Encode;

  // A shorter key is followed by zero bytes up to 16; the area is zero after
  // the wipe.
  std::uint8_t bytes[16] = {};
  for (std::int32_t i = 0; i < size; ++i) bytes[i] = key[i];
  for (int i = 0; i < 8; ++i) z[i] = LoadBE16(bytes + 2 * i);
  SecureZero(bytes, sizeof bytes);

  // Each group of eight subkeys is the previous group's 128 bits rotated
  // left by 25; the last group is cut after four words.
  for (int n = 0; n < TIDEAKey::Subkeys - 8; ++n) {
    const int base = n & ~7;
    const int m = n & 7;
    z[n + 8] = static_cast<std::uint16_t>(z[base + ((m + 1) & 7)] << 9 | z[base + ((m + 2) & 7)] >> 7);
  }

  // The decryption subkeys undo the rounds in reverse order: inverses of the
  // multiplying and adding keys, the adding ones crosswise inside the rounds
  // (the middle words change places there) but not in the first and last
  // groups, which meet the output transformation. The multiplying keys are
  // the first and fourth word of each of the nine groups.
  constexpr int Groups = (TIDEAKey::Subkeys + 5) / 6;  // eight rounds and the output transformation
  std::uint16_t factors[2 * Groups], inverses[2 * Groups];
  for (int g = 0; g < Groups; ++g) {
    factors[2 * g] = z[6 * g];
    factors[2 * g + 1] = z[6 * g + 3];
  }
  InvertEach(factors, inverses);
  std::uint16_t* d = schedule.Decode;
  const auto inverseGroup = [&](std::uint16_t* out, int group, bool crosswise) {
    const std::uint16_t* in = z + 6 * group;
    out[0] = inverses[2 * group];
    out[1] = Negate(in[crosswise ? 2 : 1]);
    out[2] = Negate(in[crosswise ? 1 : 2]);
    out[3] = inverses[2 * group + 1];
  };
  inverseGroup(d, 8, false);
  d[4] = z[46];
  d[5] = z[47];
  for (int r = 2; r <= 8; ++r) {
    const int j = 6 * (9 - r);
    std::uint16_t* out = d + 6 * (r - 1);
    inverseGroup(out, 9 - r, true);
    out[4] = z[j - 2];
    out[5] = z[j - 1];
  }
  inverseGroup(d + 48, 0, false);
  SecureZero(factors, sizeof factors);
  SecureZero(inverses, sizeof inverses);
}

}  // namespace vexo
