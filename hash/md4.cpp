#include "hash/md4.h"

#include <cstring>

#include "protection/bytes.h"

namespace vexo {

namespace {

inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }

constexpr std::uint32_t K2 = 0x5A827999;  // 2^30 * sqrt(2)
constexpr std::uint32_t K3 = 0x6ED9EBA1;  // 2^30 * sqrt(3)

// The word and the constant are added first, off the chain through B.
#define MD4_STEP(f, k, a, b, c, d, x, s) a = RotateLeft(a + ((x) + (k)) + f(b, c, d), s)
// The majority of B, C and D is (C & D) | (B & (C ^ D)), two terms with no
// bit in common, so they are added: the term without B joins the sum before
// B, the result of the step before, is known, leaving one operation on B
// before the last addition.
#define MD4_STEP_G(a, b, c, d, x, s) a = RotateLeft(a + ((x) + K2) + (c & d) + (b & (c ^ d)), s)

}  // namespace

// The digest of TestPattern.
const std::uint8_t THash_MD4::KnownAnswerVector[16] = {0x25, 0xea, 0xbf, 0xcc, 0x8c, 0xc9, 0x6f, 0xd9,
                                                       0x2d, 0xcf, 0x7e, 0xbd, 0x7f, 0x87, 0x7c, 0x7c};

THash_MD4::~THash_MD4() { SecureZero(State, sizeof State); }

void THash_MD4::CopyState(const THash& source) {
  TBlockHash::CopyState(source);
  std::memcpy(State, static_cast<const THash_MD4&>(source).State, sizeof State);
}

void THash_MD4::StartWith(const std::uint32_t (&initial)[10]) {
  RestartBlocks();
  std::memcpy(State, initial, sizeof State);
  NotifyChain(true);
}

void THash_MD4::Start() { StartWith(CommonInitialState); }

std::uint8_t* THash_MD4::DigestBytes() noexcept { return reinterpret_cast<std::uint8_t*>(State); }

void THash_MD4::Finish() {
  PadAndCompress(false);
  NotifyChain(false);
}

namespace {

__attribute__((always_inline)) inline void CompressMD4(std::uint32_t* state, const std::uint8_t* block) {
  // The words are read where the steps use them, straight from the block:
  // a copy into a local array costs a load and a store per word, and the
  // compilers make it of 16-byte loads, which cannot take their bytes from
  // the narrower stores that formed a padded last block.
  const auto x = [block](int i) { return LoadLE32(block + 4 * i); };
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  MD4_STEP(F, 0, a, b, c, d, x(0), 3);
  MD4_STEP(F, 0, d, a, b, c, x(1), 7);
  MD4_STEP(F, 0, c, d, a, b, x(2), 11);
  MD4_STEP(F, 0, b, c, d, a, x(3), 19);
  MD4_STEP(F, 0, a, b, c, d, x(4), 3);
  MD4_STEP(F, 0, d, a, b, c, x(5), 7);
  MD4_STEP(F, 0, c, d, a, b, x(6), 11);
  MD4_STEP(F, 0, b, c, d, a, x(7), 19);
  MD4_STEP(F, 0, a, b, c, d, x(8), 3);
  MD4_STEP(F, 0, d, a, b, c, x(9), 7);
  MD4_STEP(F, 0, c, d, a, b, x(10), 11);
  MD4_STEP(F, 0, b, c, d, a, x(11), 19);
  MD4_STEP(F, 0, a, b, c, d, x(12), 3);
  MD4_STEP(F, 0, d, a, b, c, x(13), 7);
  MD4_STEP(F, 0, c, d, a, b, x(14), 11);
  MD4_STEP(F, 0, b, c, d, a, x(15), 19);

  MD4_STEP_G(a, b, c, d, x(0), 3);
  MD4_STEP_G(d, a, b, c, x(4), 5);
  MD4_STEP_G(c, d, a, b, x(8), 9);
  MD4_STEP_G(b, c, d, a, x(12), 13);
  MD4_STEP_G(a, b, c, d, x(1), 3);
  MD4_STEP_G(d, a, b, c, x(5), 5);
  MD4_STEP_G(c, d, a, b, x(9), 9);
  MD4_STEP_G(b, c, d, a, x(13), 13);
  MD4_STEP_G(a, b, c, d, x(2), 3);
  MD4_STEP_G(d, a, b, c, x(6), 5);
  MD4_STEP_G(c, d, a, b, x(10), 9);
  MD4_STEP_G(b, c, d, a, x(14), 13);
  MD4_STEP_G(a, b, c, d, x(3), 3);
  MD4_STEP_G(d, a, b, c, x(7), 5);
  MD4_STEP_G(c, d, a, b, x(11), 9);
  MD4_STEP_G(b, c, d, a, x(15), 13);

  MD4_STEP(H, K3, a, b, c, d, x(0), 3);
  MD4_STEP(H, K3, d, a, b, c, x(8), 9);
  MD4_STEP(H, K3, c, d, a, b, x(4), 11);
  MD4_STEP(H, K3, b, c, d, a, x(12), 15);
  MD4_STEP(H, K3, a, b, c, d, x(2), 3);
  MD4_STEP(H, K3, d, a, b, c, x(10), 9);
  MD4_STEP(H, K3, c, d, a, b, x(6), 11);
  MD4_STEP(H, K3, b, c, d, a, x(14), 15);
  MD4_STEP(H, K3, a, b, c, d, x(1), 3);
  MD4_STEP(H, K3, d, a, b, c, x(9), 9);
  MD4_STEP(H, K3, c, d, a, b, x(5), 11);
  MD4_STEP(H, K3, b, c, d, a, x(13), 15);
  MD4_STEP(H, K3, a, b, c, d, x(3), 3);
  MD4_STEP(H, K3, d, a, b, c, x(11), 9);
  MD4_STEP(H, K3, c, d, a, b, x(7), 11);
  MD4_STEP(H, K3, b, c, d, a, x(15), 15);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

VEXO_MD4_FAMILY_TRANSFORMS(THash_MD4, CompressMD4)

}  // namespace vexo
