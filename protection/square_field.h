// The field GF(2^8) with the reduction polynomial x^8 + x^7 + x^6 + x^5 +
// x^4 + x^2 + 1 (0x1F5), and the substitution built from it, which the
// Square and SHARK ciphers share. Everything here is evaluated at compile
// time: the tables of the ciphers and of the Square hash are constants
// derived from these rules. It lives with the support routines because the
// hash framework, below the ciphers, uses it too.
#pragma once

#include <array>
#include <cstdint>

namespace vexo::square_field {

inline constexpr unsigned Polynomial = 0x1F5;

// Powers and logarithms of the generator 2, which is primitive for this
// polynomial: Exp[Log[x]] == x for every nonzero x. Exp has 510 entries so
// that Exp[Log[a] + Log[b]] needs no reduction modulo 255.
struct TLogTables {
  std::array<std::uint8_t, 510> Exp{};
  std::array<std::uint8_t, 256> Log{};
};

constexpr TLogTables MakeLogTables() {
  TLogTables t;
  unsigned x = 1;
  for (unsigned i = 0; i < 255; ++i) {
    t.Exp[i] = static_cast<std::uint8_t>(x);
    t.Exp[i + 255] = static_cast<std::uint8_t>(x);
    t.Log[x] = static_cast<std::uint8_t>(i);
    x <<= 1;
    if (x & 0x100) x ^= Polynomial;
  }
  return t;
}

inline constexpr TLogTables LogTables = MakeLogTables();
static_assert(LogTables.Exp[255] == 1 && LogTables.Exp[1] == 2, "2 generates the whole multiplicative group");

// Field product; a factor 0 gives 0.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return LogTables.Exp[LogTables.Log[a] + LogTables.Log[b]];
}

// Multiplicative inverse, with 0 taken to 0.
constexpr std::uint8_t Inverse(std::uint8_t x) {
  if (x == 0) return 0;
  return LogTables.Exp[255 - LogTables.Log[x]];
}

// S[x] = A(inv(x)) xor 0xB1, A the GF(2)-linear map that sends input bit i
// to the byte C[i].
constexpr std::array<std::uint8_t, 256> MakeSBox() {
  constexpr std::uint8_t C[8] = {0x7F, 0xDA, 0xBC, 0x78, 0xF0, 0x60, 0xC0, 0x80};
  std::array<std::uint8_t, 256> s{};
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint8_t v = Inverse(static_cast<std::uint8_t>(x));
    std::uint8_t out = 0xB1;
    for (int bit = 0; bit < 8; ++bit)
      if (v >> bit & 1) out ^= C[bit];
    s[x] = out;
  }
  return s;
}

constexpr std::array<std::uint8_t, 256> InversePermutation(const std::array<std::uint8_t, 256>& s) {
  std::array<std::uint8_t, 256> inverse{};
  for (unsigned x = 0; x < 256; ++x) inverse[s[x]] = static_cast<std::uint8_t>(x);
  return inverse;
}

inline constexpr std::array<std::uint8_t, 256> SBox = MakeSBox();
inline constexpr std::array<std::uint8_t, 256> SBoxInverse = InversePermutation(SBox);

static_assert(SBox[0] == 0xB1 && SBox[1] == 0xCE && SBox[2] == 0xC3 && SBox[3] == 0x95 && SBox[4] == 0x5A &&
              SBox[5] == 0xAD && SBox[6] == 0xE7 && SBox[7] == 0x02 && SBox[8] == 0x4D && SBox[15] == 0x50);
static_assert(SBoxInverse[0] == 0x35 && SBoxInverse[1] == 0xBE && SBoxInverse[2] == 0x07 &&
              SBoxInverse[3] == 0x2E && SBoxInverse[7] == 0x28);

}  // namespace vexo::square_field
