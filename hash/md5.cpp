#include "hash/md5.h"

#include <array>

#include "protection/bytes.h"

namespace vexo {

namespace {

// |sin(x)| for x in radians, by reduction to [-pi, pi] and the Taylor series,
// in extended precision: far more than the 32 bits the table takes from it.
constexpr long double AbsSine(long double x) {
  constexpr long double pi = 3.14159265358979323846264338327950288L;
  const auto turns = static_cast<long long>(x / (2 * pi) + 0.5L);
  x -= static_cast<long double>(turns) * 2 * pi;
  long double term = x, sum = x;
  for (int n = 1; n < 40; ++n) {
    term *= -x * x / static_cast<long double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum < 0 ? -sum : sum;
}

// The additive constants: the integer part of 2^32 * |sin(i + 1)|.
constexpr std::array<std::uint32_t, 64> Sine = [] {
  std::array<std::uint32_t, 64> table{};
  for (int i = 0; i < 64; ++i)
    table[i] = static_cast<std::uint32_t>(AbsSine(static_cast<long double>(i + 1)) * 4294967296.0L);
  return table;
}();

// The round functions, each written so that the part that waits for B, the
// result of the step before, is as short as possible: the terms without B
// are formed while B is still being computed.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ (y ^ z); }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// The message word and constant are added first; they do not wait for B.
#define MD5_STEP(f, a, b, c, d, x, t, s) a = b + RotateLeft(a + ((x) + (t)) + f(b, c, d), s)
// G(b, c, d) = (b & d) | (c & ~d): the two terms have no bit in common, so
// they are added, and the one without B joins the sum before B is known.
#define MD5_STEP_G(a, b, c, d, x, t, s) a = b + RotateLeft(a + ((x) + (t)) + (c & ~d) + (b & d), s)

}  // namespace

// The digest of TestPattern.
const std::uint8_t THash_MD5::KnownAnswerVector[16] = {0x3e, 0xd8, 0x34, 0x8c, 0xd2, 0xa4, 0x45, 0xd6,
                                                       0x75, 0x5d, 0x4b, 0xc9, 0xfe, 0xdc, 0xc2, 0xc6};

namespace {

__attribute__((always_inline)) inline void CompressMD5(std::uint32_t* state, const std::uint8_t* block) {
  // The words are read where the steps use them, straight from the block:
  // a copy into a local array costs a load and a store per word, and the
  // compilers make it of 16-byte loads, which cannot take their bytes from
  // the narrower stores that formed a padded last block.
  const auto x = [block](int i) { return LoadLE32(block + 4 * i); };
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  MD5_STEP(F, a, b, c, d, x(0), Sine[0], 7);
  MD5_STEP(F, d, a, b, c, x(1), Sine[1], 12);
  MD5_STEP(F, c, d, a, b, x(2), Sine[2], 17);
  MD5_STEP(F, b, c, d, a, x(3), Sine[3], 22);
  MD5_STEP(F, a, b, c, d, x(4), Sine[4], 7);
  MD5_STEP(F, d, a, b, c, x(5), Sine[5], 12);
  MD5_STEP(F, c, d, a, b, x(6), Sine[6], 17);
  MD5_STEP(F, b, c, d, a, x(7), Sine[7], 22);
  MD5_STEP(F, a, b, c, d, x(8), Sine[8], 7);
  MD5_STEP(F, d, a, b, c, x(9), Sine[9], 12);
  MD5_STEP(F, c, d, a, b, x(10), Sine[10], 17);
  MD5_STEP(F, b, c, d, a, x(11), Sine[11], 22);
  MD5_STEP(F, a, b, c, d, x(12), Sine[12], 7);
  MD5_STEP(F, d, a, b, c, x(13), Sine[13], 12);
  MD5_STEP(F, c, d, a, b, x(14), Sine[14], 17);
  MD5_STEP(F, b, c, d, a, x(15), Sine[15], 22);

  MD5_STEP_G(a, b, c, d, x(1), Sine[16], 5);
  MD5_STEP_G(d, a, b, c, x(6), Sine[17], 9);
  MD5_STEP_G(c, d, a, b, x(11), Sine[18], 14);
  MD5_STEP_G(b, c, d, a, x(0), Sine[19], 20);
  MD5_STEP_G(a, b, c, d, x(5), Sine[20], 5);
  MD5_STEP_G(d, a, b, c, x(10), Sine[21], 9);
  MD5_STEP_G(c, d, a, b, x(15), Sine[22], 14);
  MD5_STEP_G(b, c, d, a, x(4), Sine[23], 20);
  MD5_STEP_G(a, b, c, d, x(9), Sine[24], 5);
  MD5_STEP_G(d, a, b, c, x(14), Sine[25], 9);
  MD5_STEP_G(c, d, a, b, x(3), Sine[26], 14);
  MD5_STEP_G(b, c, d, a, x(8), Sine[27], 20);
  MD5_STEP_G(a, b, c, d, x(13), Sine[28], 5);
  MD5_STEP_G(d, a, b, c, x(2), Sine[29], 9);
  MD5_STEP_G(c, d, a, b, x(7), Sine[30], 14);
  MD5_STEP_G(b, c, d, a, x(12), Sine[31], 20);

  MD5_STEP(H, a, b, c, d, x(5), Sine[32], 4);
  MD5_STEP(H, d, a, b, c, x(8), Sine[33], 11);
  MD5_STEP(H, c, d, a, b, x(11), Sine[34], 16);
  MD5_STEP(H, b, c, d, a, x(14), Sine[35], 23);
  MD5_STEP(H, a, b, c, d, x(1), Sine[36], 4);
  MD5_STEP(H, d, a, b, c, x(4), Sine[37], 11);
  MD5_STEP(H, c, d, a, b, x(7), Sine[38], 16);
  MD5_STEP(H, b, c, d, a, x(10), Sine[39], 23);
  MD5_STEP(H, a, b, c, d, x(13), Sine[40], 4);
  MD5_STEP(H, d, a, b, c, x(0), Sine[41], 11);
  MD5_STEP(H, c, d, a, b, x(3), Sine[42], 16);
  MD5_STEP(H, b, c, d, a, x(6), Sine[43], 23);
  MD5_STEP(H, a, b, c, d, x(9), Sine[44], 4);
  MD5_STEP(H, d, a, b, c, x(12), Sine[45], 11);
  MD5_STEP(H, c, d, a, b, x(15), Sine[46], 16);
  MD5_STEP(H, b, c, d, a, x(2), Sine[47], 23);

  MD5_STEP(I, a, b, c, d, x(0), Sine[48], 6);
  MD5_STEP(I, d, a, b, c, x(7), Sine[49], 10);
  MD5_STEP(I, c, d, a, b, x(14), Sine[50], 15);
  MD5_STEP(I, b, c, d, a, x(5), Sine[51], 21);
  MD5_STEP(I, a, b, c, d, x(12), Sine[52], 6);
  MD5_STEP(I, d, a, b, c, x(3), Sine[53], 10);
  MD5_STEP(I, c, d, a, b, x(10), Sine[54], 15);
  MD5_STEP(I, b, c, d, a, x(1), Sine[55], 21);
  MD5_STEP(I, a, b, c, d, x(8), Sine[56], 6);
  MD5_STEP(I, d, a, b, c, x(15), Sine[57], 10);
  MD5_STEP(I, c, d, a, b, x(6), Sine[58], 15);
  MD5_STEP(I, b, c, d, a, x(13), Sine[59], 21);
  MD5_STEP(I, a, b, c, d, x(4), Sine[60], 6);
  MD5_STEP(I, d, a, b, c, x(11), Sine[61], 10);
  MD5_STEP(I, c, d, a, b, x(2), Sine[62], 15);
  MD5_STEP(I, b, c, d, a, x(9), Sine[63], 21);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

VEXO_MD4_FAMILY_TRANSFORMS(THash_MD5, CompressMD5)

}  // namespace vexo
