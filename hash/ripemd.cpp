#include "hash/ripemd.h"

#include <utility>

#include "protection/bytes.h"

namespace vexo {

namespace {

// RIPEMD-256 starts its right line from its own four words.
constexpr std::uint32_t InitialStateRipeMD256[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0x76543210,
                                                     0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x01234567, 0x3C2D1E0F};

// The five round functions; the left line uses them in the order F1..F5,
// the right line in the reverse order. Each is written so that the part
// waiting for X, the newest register, is short; F4's two terms have no bit
// in common and are added, so the one without X is formed early.
inline std::uint32_t F1(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ (y ^ z); }
inline std::uint32_t F2(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t F3(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x | ~y) ^ z; }
inline std::uint32_t F4(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (y & ~z) + (x & z); }
inline std::uint32_t F5(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ (y | ~z); }

// Round constants: the integer parts of 2^30 times the square roots (left)
// and cube roots (right) of 2, 3, 5 and 7.
constexpr std::uint32_t KL0 = 0x00000000, KL1 = 0x5A827999, KL2 = 0x6ED9EBA1, KL3 = 0x8F1BBCDC, KL4 = 0xA953FD4E;
constexpr std::uint32_t KR0 = 0x50A28BE6, KR1 = 0x5C4DD124, KR2 = 0x6D703EF3, KR3 = 0x7A6D76E9, KR4 = 0x00000000;

// The 128 and 256 bit members have four registers per line, 160 and 320
// five; the five-register step also turns C by 10 bits.
#define RMD4(f, k, a, b, c, d, x, s) a = RotateLeft(a + ((x) + (k)) + f(b, c, d), s)
#define RMD5(f, k, a, b, c, d, e, x, s)                  \
  do {                                                   \
    a = RotateLeft(a + ((x) + (k)) + f(b, c, d), s) + e; \
    c = RotateLeft(c, 10);                               \
  } while (0)

inline void LoadWords(std::uint32_t (&x)[16], const std::uint8_t* block) {
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
}

// The rounds, printed by tools/gen_ripemd_steps.py from the designers'
// word-order rule and shift tables. Each runs one round of both lines, their
// steps taken in turn: the two chains are independent, and interleaved the
// processor works on both at once.

#include "ripemd_steps.inc"

}  // namespace

// The digests of TestPattern.
const std::uint8_t THash_RipeMD128::KnownAnswerVector[16] = {0xcf, 0xa0, 0x32, 0xcf, 0xd0, 0x8f, 0x87, 0x3a,
                                                             0x78, 0xdf, 0x13, 0xe7, 0xeb, 0xcd, 0x98, 0x0f};

const std::uint8_t THash_RipeMD160::KnownAnswerVector[20] = {0x19, 0x54, 0xde, 0xbc, 0x1b, 0x55, 0x35,
                                                             0x30, 0x08, 0x1d, 0x9b, 0x80, 0x70, 0xa0,
                                                             0xf2, 0x4a, 0x9d, 0xf7, 0x34, 0x04};

const std::uint8_t THash_RipeMD256::KnownAnswerVector[32] = {
    0xc3, 0xb1, 0xd7, 0xac, 0xa8, 0x9a, 0x47, 0x7a, 0x38, 0xd3, 0x6d, 0x39, 0xef, 0x00, 0xfb, 0x45,
    0xfc, 0x4e, 0xc3, 0x1a, 0x71, 0x21, 0xdb, 0x9e, 0x1c, 0x76, 0xc5, 0xde, 0x99, 0x88, 0x18, 0xc2};

const std::uint8_t THash_RipeMD320::KnownAnswerVector[40] = {
    0xb7, 0xbd, 0x2c, 0x75, 0xb7, 0x13, 0x50, 0x91, 0xe4, 0x67, 0x09, 0x46, 0xf1, 0x41,
    0x5a, 0x48, 0x45, 0xdf, 0x8e, 0x07, 0xba, 0x67, 0x4e, 0xa9, 0xfd, 0x66, 0xed, 0x01,
    0xd9, 0x6f, 0x23, 0x20, 0xb5, 0x11, 0x12, 0xc5, 0xa7, 0x41, 0xa6, 0x5c};

void THash_RipeMD256::Start() { StartWith(InitialStateRipeMD256); }

namespace {

// The left and right lines run side by side over the same words and meet
// only at the end, where each word of the state takes one register of each.
__attribute__((always_inline)) inline void CompressRipeMD128(std::uint32_t* state, const std::uint8_t* block) {
  std::uint32_t x[16];
  LoadWords(x, block);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t a2 = a, b2 = b, c2 = c, d2 = d;
  Lines4Round1(a, b, c, d, a2, b2, c2, d2, x);
  Lines4Round2(a, b, c, d, a2, b2, c2, d2, x);
  Lines4Round3(a, b, c, d, a2, b2, c2, d2, x);
  Lines4Round4(a, b, c, d, a2, b2, c2, d2, x);
  const std::uint32_t t = state[1] + c + d2;
  state[1] = state[2] + d + a2;
  state[2] = state[3] + a + b2;
  state[3] = state[0] + b + c2;
  state[0] = t;
}

__attribute__((always_inline)) inline void CompressRipeMD160(std::uint32_t* state, const std::uint8_t* block) {
  std::uint32_t x[16];
  LoadWords(x, block);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  std::uint32_t a2 = a, b2 = b, c2 = c, d2 = d, e2 = e;
  Lines5Round1(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  Lines5Round2(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  Lines5Round3(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  Lines5Round4(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  Lines5Round5(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  const std::uint32_t t = state[1] + c + d2;
  state[1] = state[2] + d + e2;
  state[2] = state[3] + e + a2;
  state[3] = state[4] + a + b2;
  state[4] = state[0] + b + c2;
  state[0] = t;
}

// The double-width members keep the lines apart, each on its own half of
// the state, and exchange one register between them after every round.
__attribute__((always_inline)) inline void CompressRipeMD256(std::uint32_t* state, const std::uint8_t* block) {
  std::uint32_t x[16];
  LoadWords(x, block);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t a2 = state[4], b2 = state[5], c2 = state[6], d2 = state[7];
  Lines4Round1(a, b, c, d, a2, b2, c2, d2, x);
  std::swap(a, a2);
  Lines4Round2(a, b, c, d, a2, b2, c2, d2, x);
  std::swap(b, b2);
  Lines4Round3(a, b, c, d, a2, b2, c2, d2, x);
  std::swap(c, c2);
  Lines4Round4(a, b, c, d, a2, b2, c2, d2, x);
  std::swap(d, d2);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += a2;
  state[5] += b2;
  state[6] += c2;
  state[7] += d2;
}

__attribute__((always_inline)) inline void CompressRipeMD320(std::uint32_t* state, const std::uint8_t* block) {
  std::uint32_t x[16];
  LoadWords(x, block);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  std::uint32_t a2 = state[5], b2 = state[6], c2 = state[7], d2 = state[8], e2 = state[9];
  Lines5Round1(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  std::swap(a, a2);
  Lines5Round2(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  std::swap(b, b2);
  Lines5Round3(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  std::swap(c, c2);
  Lines5Round4(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  std::swap(d, d2);
  Lines5Round5(a, b, c, d, e, a2, b2, c2, d2, e2, x);
  std::swap(e, e2);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += a2;
  state[6] += b2;
  state[7] += c2;
  state[8] += d2;
  state[9] += e2;
}

}  // namespace

VEXO_MD4_FAMILY_TRANSFORMS(THash_RipeMD128, CompressRipeMD128)
VEXO_MD4_FAMILY_TRANSFORMS(THash_RipeMD160, CompressRipeMD160)
VEXO_MD4_FAMILY_TRANSFORMS(THash_RipeMD256, CompressRipeMD256)
VEXO_MD4_FAMILY_TRANSFORMS(THash_RipeMD320, CompressRipeMD320)

}  // namespace vexo
