#include "hash/square_hash.h"

#include <array>
#include <cstring>

#include "protection/square_field.h"
#include "protection/bytes.h"

namespace vexo {

namespace {

constexpr std::uint32_t InitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// The hash's own copies of the Square cipher's tables, from the same rules
// in the cipher's field GF(2^8).
constexpr std::array<std::uint8_t, 256> Se = square_field::SBox;

// The word with bytes (2s, s, s, 3s), byte 0 first: a column of the row mixing.
constexpr std::uint32_t MixColumn(std::uint8_t s) {
  return square_field::Mul(s, 2) | std::uint32_t{s} << 8 | std::uint32_t{s} << 16 |
         std::uint32_t{square_field::Mul(s, 3)} << 24;
}

constexpr std::array<std::uint32_t, 256> MakeKT() {
  std::array<std::uint32_t, 256> kt{};
  for (unsigned x = 0; x < 256; ++x) kt[x] = MixColumn(static_cast<std::uint8_t>(x));
  return kt;
}

constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeTe() {
  std::array<std::array<std::uint32_t, 256>, 4> te{};
  for (unsigned x = 0; x < 256; ++x)
    for (int k = 0; k < 4; ++k) te[k][x] = RotateLeft(MixColumn(Se[x]), 8 * k);
  return te;
}

constexpr auto KT = MakeKT();
constexpr auto Te = MakeTe();

static_assert(Se[0] == 0xB1 && Se[1] == 0xCE && Se[2] == 0xC3 && Se[15] == 0x50);
static_assert(KT[1] == 0x03010102);
static_assert(Te[0][0] == 0x26B1B197 && Te[0][1] == 0xA7CECE69 && Te[0][3] == 0x4A9595DF);

inline unsigned Byte(std::uint32_t w, int i) { return (w >> (8 * i)) & 0xFF; }

// The row mixing of one key word.
inline std::uint32_t Theta(std::uint32_t w) {
  return KT[Byte(w, 0)] ^ RotateLeft(KT[Byte(w, 1)], 8) ^ RotateLeft(KT[Byte(w, 2)], 16) ^
         RotateLeft(KT[Byte(w, 3)], 24);
}

// The cipher's encryption keys E0 = theta(k0), ..., E7 = theta(k7), E8 = k8,
// with k0 the chaining state and each k(t) evolved from k(t-1).
void EncryptionKeys(const std::uint32_t (&k0)[4], std::uint32_t (&e)[9][4]) {
  std::uint32_t k[4] = {k0[0], k0[1], k0[2], k0[3]};
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 4; ++i) e[t][i] = Theta(k[i]);
    k[0] ^= RotateRight(k[3], 8) ^ (1u << t);
    k[1] ^= k[0];
    k[2] ^= k[1];
    k[3] ^= k[2];
  }
  std::memcpy(e[8], k, sizeof k);
}

}  // namespace

// The digest of TestPattern, fed in one call.
const std::uint8_t THash_Square::KnownAnswerVector[16] = {0x80, 0x8f, 0x35, 0xea, 0x00, 0xa7, 0x77, 0x33,
                                                          0x37, 0xce, 0x55, 0x98, 0x26, 0xdd, 0xb3, 0x24};

THash_Square::~THash_Square() { SecureZero(State, sizeof State); }

void THash_Square::CopyState(const THash& source) {
  TBlockHash::CopyState(source);
  std::memcpy(State, static_cast<const THash_Square&>(source).State, sizeof State);
}

std::uint8_t* THash_Square::DigestBytes() noexcept { return reinterpret_cast<std::uint8_t*>(State); }

void THash_Square::Start() {
  RestartBlocks();
  std::memcpy(State, InitialState, sizeof State);
  NotifyChain(true);
}

void THash_Square::Compress(const std::uint8_t* block) noexcept {
  // The block is read in full before State is written: the coding actions
  // feed the digest, which is State, back in as a block.
  std::uint32_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = LoadLE32(block + 4 * i);
  std::uint32_t e[9][4];
  EncryptionKeys(State, e);
  for (int i = 0; i < 4; ++i) w[i] ^= e[0][i];
  for (int r = 1; r < 8; ++r) {
    std::uint32_t n[4];
    for (int i = 0; i < 4; ++i)
      n[i] = Te[0][Byte(w[0], i)] ^ Te[1][Byte(w[1], i)] ^ Te[2][Byte(w[2], i)] ^ Te[3][Byte(w[3], i)] ^ e[r][i];
    std::memcpy(w, n, sizeof w);
  }
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t c = (Se[Byte(w[0], i)] | std::uint32_t{Se[Byte(w[1], i)]} << 8 |
                             std::uint32_t{Se[Byte(w[2], i)]} << 16 | std::uint32_t{Se[Byte(w[3], i)]} << 24) ^
                            e[8][i];
    State[i] = c ^ Block[i];
  }
  SecureZero(e, sizeof e);
}

void THash_Square::TransformBlocks(const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += BlockSize) Compress(data);
}

void THash_Square::Finish() {
  PadAndCompress(0x80, false);
  NotifyChain(false);
}

}  // namespace vexo
