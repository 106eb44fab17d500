#include "hash/tiger.h"

#include <cstddef>

#include "protection/bytes.h"

namespace vexo {

namespace {

// The four published S-boxes.
constexpr std::uint64_t SBoxes[4 * 256] = {
#include "hash/tiger_sboxes.inc"
};

constexpr const std::uint64_t* T1 = SBoxes;
constexpr const std::uint64_t* T2 = SBoxes + 256;
constexpr const std::uint64_t* T3 = SBoxes + 512;
constexpr const std::uint64_t* T4 = SBoxes + 768;

// a, b, c as State words 0 to 5.
constexpr std::uint32_t InitialState[10] = {0x89ABCDEF, 0x01234567, 0x76543210, 0xFEDCBA98, 0xC3B2E187, 0xF096A5B4};

// Byte I of V as a table index. Of the width of an address, so that the
// offset of each S-box within SBoxes stays in the load's displacement instead
// of being added to the index first.
inline std::size_t Byte(std::uint64_t v, int i) { return static_cast<std::size_t>(v >> (8 * i)) & 0xFF; }

// A value the compiler takes as computed by an instruction it cannot see
// into, so that it leaves the expression around it as written.
inline std::uint64_t Opaque(std::uint64_t v) {
  asm("" : "+r"(v));
  return v;
}

// The chain from round to round runs through the even bytes of c: the next
// round's c is this round's a, reduced by their four S-box words. Those
// words are combined as two pairs, two XORs after the last load instead of
// the three of a row, which GCC would otherwise make of it. The
// odd bytes feed b, which is needed only two rounds later.
__attribute__((always_inline)) inline void Round(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t x,
                                                 std::uint64_t mul) {
  c ^= x;
  const std::uint64_t evenLow = Opaque(T1[Byte(c, 0)] ^ T2[Byte(c, 2)]);
  const std::uint64_t evenHigh = Opaque(T3[Byte(c, 4)] ^ T4[Byte(c, 6)]);
  a -= evenLow ^ evenHigh;
  b += T4[Byte(c, 1)] ^ T3[Byte(c, 3)] ^ T2[Byte(c, 5)] ^ T1[Byte(c, 7)];
  b *= mul;
}

__attribute__((always_inline)) inline void Pass(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c,
                                                const std::uint64_t (&x)[8], std::uint64_t mul) {
  Round(a, b, c, x[0], mul);
  Round(b, c, a, x[1], mul);
  Round(c, a, b, x[2], mul);
  Round(a, b, c, x[3], mul);
  Round(b, c, a, x[4], mul);
  Round(c, a, b, x[5], mul);
  Round(a, b, c, x[6], mul);
  Round(b, c, a, x[7], mul);
}

// The shifts by 23 are logical: the words are unsigned.
__attribute__((always_inline)) inline void KeySchedule(std::uint64_t (&x)[8]) {
  x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
  x[1] ^= x[0];
  x[2] += x[1];
  x[3] -= x[2] ^ (~x[1] << 19);
  x[4] ^= x[3];
  x[5] += x[4];
  x[6] -= x[5] ^ (~x[4] >> 23);
  x[7] ^= x[6];
  x[0] += x[7];
  x[1] -= x[0] ^ (~x[7] << 19);
  x[2] ^= x[1];
  x[3] += x[2];
  x[4] -= x[3] ^ (~x[2] >> 23);
  x[5] ^= x[4];
  x[6] += x[5];
  x[7] -= x[6] ^ 0x0123456789ABCDEFull;
}

void Compress(std::uint32_t* state, const std::uint8_t* data, std::size_t count, std::int32_t passes) {
  std::uint64_t a = state[0] | std::uint64_t{state[1]} << 32;
  std::uint64_t b = state[2] | std::uint64_t{state[3]} << 32;
  std::uint64_t c = state[4] | std::uint64_t{state[5]} << 32;
  for (; count > 0; --count, data += 64) {
    std::uint64_t x[8];
    for (int i = 0; i < 8; ++i) x[i] = LoadLE64(data + 8 * i);
    const std::uint64_t a0 = a, b0 = b, c0 = c;
    Pass(a, b, c, x, 5);
    KeySchedule(x);
    Pass(c, a, b, x, 7);
    KeySchedule(x);
    Pass(b, c, a, x, 9);
    for (std::int32_t pass = 3; pass < passes; ++pass) {
      KeySchedule(x);
      Pass(a, b, c, x, 9);
      const std::uint64_t t = a;
      a = c;
      c = b;
      b = t;
    }
    a ^= a0;
    b -= b0;
    c += c0;
  }
  state[0] = static_cast<std::uint32_t>(a);
  state[1] = static_cast<std::uint32_t>(a >> 32);
  state[2] = static_cast<std::uint32_t>(b);
  state[3] = static_cast<std::uint32_t>(b >> 32);
  state[4] = static_cast<std::uint32_t>(c);
  state[5] = static_cast<std::uint32_t>(c >> 32);
}

}  // namespace

// The digest of TestPattern.
const std::uint8_t THash_Tiger::KnownAnswerVector[24] = {0x58, 0x78, 0x75, 0x23, 0xe0, 0x9a, 0x90, 0x84,
                                                         0xd8, 0xe3, 0x62, 0x96, 0x68, 0x95, 0xe0, 0xef,
                                                         0x9e, 0x62, 0x1b, 0x4f, 0xbc, 0x4a, 0x44, 0xca};

void THash_Tiger::Start() {
  if (Passes < 3 || Passes > 32) Passes = 3;
  StartWith(InitialState);
}

void THash_Tiger::Finish() {
  TBlockHash::PadAndCompress(0x01, false);
  NotifyChain(false);
}

void THash_Tiger::Transform(const std::uint8_t* block) { Compress(State, block, 1, Passes); }

void THash_Tiger::CopyState(const THash& source) {
  THash_MD4::CopyState(source);
  Passes = static_cast<const THash_Tiger&>(source).Passes;
}

void THash_Tiger::TransformBlocks(const std::uint8_t* data, std::size_t count) { Compress(State, data, count, Passes); }

}  // namespace vexo
