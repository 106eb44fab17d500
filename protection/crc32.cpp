// UpdateCRC32 at memory speed. The byte-at-a-time table step defines the
// result; two faster routes give the same register:
//   - slicing by eight: eight bytes per step through eight derived tables;
//   - on x86-64 processors with the carry-less multiply, folding: the data
//     is reduced 64 bytes at a time into four 128-bit accumulators, which
//     are then run through the table step as 16 plain bytes.
#include <array>
#include <cstdint>

#include "protection/bytes.h"
#include "protection/support.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vexo {

namespace {

std::uint32_t TableStep(std::uint32_t crc, const std::uint8_t *p, std::int64_t size) noexcept {
  for (std::int64_t i = 0; i < size; ++i) crc = (crc >> 8) ^ CRC32Table[(crc ^ p[i]) & 0xFF];
  return crc;
}

// SliceTables[k][b]: the register change of byte b followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeSliceTables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  t[0] = CRC32Table;
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ CRC32Table[t[k - 1][b] & 0xFF];
  return t;
}

constexpr auto SliceTables = MakeSliceTables();

std::uint32_t SliceBy8(std::uint32_t crc, const std::uint8_t *p, std::int64_t size) noexcept {
  for (; size >= 8; size -= 8, p += 8) {
    const std::uint32_t lo = LoadLE32(p) ^ crc;
    const std::uint32_t hi = LoadLE32(p + 4);
    crc = SliceTables[7][lo & 0xFF] ^ SliceTables[6][(lo >> 8) & 0xFF] ^ SliceTables[5][(lo >> 16) & 0xFF] ^
          SliceTables[4][lo >> 24] ^ SliceTables[3][hi & 0xFF] ^ SliceTables[2][(hi >> 8) & 0xFF] ^
          SliceTables[1][(hi >> 16) & 0xFF] ^ SliceTables[0][hi >> 24];
  }
  return TableStep(crc, p, size);
}

#if defined(__x86_64__)

// x^n mod P for the CRC-32 polynomial P = 0x104C11DB7, bit e the
// coefficient of x^e.
constexpr std::uint32_t PowerOfXModP(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  return r;
}

constexpr std::uint64_t Reverse64(std::uint64_t v) {
  std::uint64_t r = 0;
  for (int i = 0; i < 64; ++i, v >>= 1) r = (r << 1) | (v & 1);
  return r;
}

// The data is bit-reflected: in a 16-byte block loaded as two little-endian
// 64-bit lanes, lane bit j of the low lane is the coefficient of x^(127-j),
// and of the high lane that of x^(63-j). Moving a block D bits further along
// the message multiplies its high-degree half H by x^(64+D) and its low half
// L by x^D. A constant c stored reversed in a lane multiplies a lane's
// polynomial by x*c under the carry-less product, so the constants are
// x^(63+D) and x^(D-1) mod P, reversed.
struct TFoldConstants {
  std::uint64_t High, Low;
};

constexpr TFoldConstants FoldConstants(unsigned distance) {
  return {Reverse64(PowerOfXModP(63 + distance)), Reverse64(PowerOfXModP(distance - 1))};
}

constexpr TFoldConstants FoldBy512 = FoldConstants(512);
constexpr TFoldConstants FoldBy128 = FoldConstants(128);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load128(const std::uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Size is at least 64.
__attribute__((target("pclmul,sse2"))) std::uint32_t FoldWithClmul(std::uint32_t crc, const std::uint8_t *p,
                                                                   std::int64_t size) noexcept {
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(FoldBy512.Low), static_cast<long long>(FoldBy512.High));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(FoldBy128.Low), static_cast<long long>(FoldBy128.High));
  // The register enters as the first four message bytes added to it.
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
  for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
    x0 = _mm_xor_si128(Fold(x0, k512), Load128(p));
    x1 = _mm_xor_si128(Fold(x1, k512), Load128(p + 16));
    x2 = _mm_xor_si128(Fold(x2, k512), Load128(p + 32));
    x3 = _mm_xor_si128(Fold(x3, k512), Load128(p + 48));
  }
  x1 = _mm_xor_si128(Fold(x0, k128), x1);
  x2 = _mm_xor_si128(Fold(x1, k128), x2);
  x3 = _mm_xor_si128(Fold(x2, k128), x3);
  for (; size >= 16; p += 16, size -= 16) x3 = _mm_xor_si128(Fold(x3, k128), Load128(p));
  // The accumulator stands for the message so far: its 16 bytes through the
  // table step from a zero register give the CRC register.
  std::uint8_t folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(folded), x3);
  return SliceBy8(SliceBy8(0, folded, 16), p, size);
}

bool HasClmul() noexcept { return ProcessorFeatures().Pclmul && ProcessorFeatures().Sse2; }

const bool UseClmul = HasClmul();

#endif

}  // namespace

std::uint32_t UpdateCRC32(std::uint32_t crc, const void *data, std::int64_t size) noexcept {
  if (data == nullptr || size <= 0) return crc;
  const auto *p = static_cast<const std::uint8_t *>(data);
#if defined(__x86_64__)
  if (UseClmul && size >= 64) return FoldWithClmul(crc, p, size);
#endif
  return SliceBy8(crc, p, size);
}

std::uint32_t UpdateCRC32Bytewise(std::uint32_t crc, const void *data, std::int64_t size) noexcept {
  if (data == nullptr || size <= 0) return crc;
  return TableStep(crc, static_cast<const std::uint8_t *>(data), size);
}

std::uint32_t UpdateCRC32Sliced(std::uint32_t crc, const void *data, std::int64_t size) noexcept {
  if (data == nullptr || size <= 0) return crc;
  return SliceBy8(crc, static_cast<const std::uint8_t *>(data), size);
}

}  // namespace vexo
