#include "hash/snefru.h"

#include <cstring>
#include <utility>

#include "protection/bytes.h"

namespace vexo {

namespace {

// The digest of TestPattern.
constexpr std::uint8_t KnownAnswerSnefru[32] = {0xd6, 0x90, 0xee, 0x67, 0x28, 0xd9, 0xba, 0x02, 0xa3, 0xc7, 0x90,
                                                0xee, 0x50, 0x73, 0x19, 0x74, 0x1f, 0xbf, 0x6b, 0x83, 0xeb, 0x9a,
                                                0x6b, 0xdf, 0xf5, 0x7a, 0xd8, 0xc3, 0x07, 0x8d, 0xa4, 0x34};

// The sixteen published S-boxes, 256 words each.
constexpr std::uint32_t SBoxes[16 * 256] = {
#include "hash/snefru_sboxes.inc"
};

static_assert(2 * THash_Snefru::Passes * 256 <= std::size(SBoxes), "each pass reads two S-boxes");

// The words are rotated right by 16, 8, 16 and 24 bits after the four rounds
// of a pass, 64 bits in all, so each pass ends with the words as unrotated as
// it began. The rounds therefore leave the words in place and work on them as
// rotated so far (by 0, 16, 24 and 8 bits): the low byte of a rotated word is
// another byte of the word, and a value XORed into the rotated word is XORed
// into the word rotated back.
template <int I, unsigned Rotated>
__attribute__((always_inline)) inline void Step(std::uint32_t (&w)[16], const std::uint32_t* first,
                                                const std::uint32_t* second) {
  const std::uint32_t e = RotateLeft(((I / 2) % 2 == 0 ? first : second)[(w[I] >> Rotated) & 0xFF], Rotated);
  w[(I + 1) & 15] ^= e;
  w[(I + 15) & 15] ^= e;
}

// Step I reads the pass's first S-box for I = 0, 1, the second for 2, 3, and
// so on alternating.
template <unsigned Rotated, std::size_t... I>
__attribute__((always_inline)) inline void Round(std::uint32_t (&w)[16], const std::uint32_t* first,
                                                 const std::uint32_t* second, std::index_sequence<I...>) {
  (Step<static_cast<int>(I), Rotated>(w, first, second), ...);
}

}  // namespace

const THashClass& THash_Snefru::StaticClass() noexcept {
  static const THashClass info =
      MakeHashClass<THash_Snefru>({.Name = "THash_Snefru", .DigestSize = 32, .KnownAnswer = KnownAnswerSnefru});
  return info;
}

THash_Snefru::~THash_Snefru() { SecureZero(Work, sizeof Work); }

std::uint8_t* THash_Snefru::DigestBytes() noexcept { return reinterpret_cast<std::uint8_t*>(Work); }

void THash_Snefru::Start() {
  std::memset(Work, 0, sizeof Work);
  RestartBlocks();
  NotifyChain(true);
}

void THash_Snefru::Compress(const std::uint8_t* block) noexcept {
  std::uint32_t w[16];
  for (int i = 0; i < 8; ++i) w[i] = Work[i];
  for (int i = 0; i < 8; ++i) w[8 + i] = LoadLE32(block + 4 * i);
  for (int pass = 0; pass < Passes; ++pass) {
    const std::uint32_t* first = SBoxes + 512 * pass;
    const std::uint32_t* second = first + 256;
    Round<0>(w, first, second, std::make_index_sequence<16>{});
    Round<16>(w, first, second, std::make_index_sequence<16>{});
    Round<24>(w, first, second, std::make_index_sequence<16>{});
    Round<8>(w, first, second, std::make_index_sequence<16>{});
  }
  for (int i = 0; i < 8; ++i) w[i] ^= w[15 - i];
  std::memcpy(Work, w, sizeof w);
}

void THash_Snefru::TransformBlocks(const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += BlockSize) Compress(data);
}

void THash_Snefru::Finish() {
  const auto i = static_cast<std::size_t>(ByteCount % BlockSize);
  std::memset(Block + i, 0, BlockSize - i);
  if (i > BlockSize - 9) {
    Transform(Block);
    std::memset(Block, 0, sizeof Block);
  }
  StoreLE64(Block + BlockSize - 8, ByteCount * 8);
  Transform(Block);
  SecureZero(Block, sizeof Block);
  NotifyChain(false);
}

}  // namespace vexo
