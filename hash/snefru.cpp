#include "hash/snefru.h"

#include <cstring>
#include <utility>

#include "protection/bytes.h"

namespace vexo {

namespace {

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
//
// The steps form one chain: each step's S-box index is a byte of the word the
// step before has just changed. So that the chain runs from one S-box lookup
// straight to the next, without the word's store and reload (the sixteen
// words do not fit in registers) or any masking, the index is the byte of the
// word as it was before that change, XORed with the same byte of the S-box
// word, which a byte load reads from the table.

// A pass's two S-boxes, as words and as bytes. The byte view is the same
// memory, which the compiler is not told: it then loads word and byte
// straight from the index instead of first computing their common address.
struct TSBoxes {
  const std::uint32_t* Words[2];
  const std::uint8_t* Bytes[2];
};

inline TSBoxes PassSBoxes(int pass) noexcept {
  TSBoxes boxes;
  for (int i = 0; i < 2; ++i) {
    boxes.Words[i] = SBoxes + 256 * (2 * pass + i);
    boxes.Bytes[i] = reinterpret_cast<const std::uint8_t*>(boxes.Words[i]);
    asm("" : "+r"(boxes.Bytes[i]));
  }
  return boxes;
}

// Step I of a round with rotation R. Low is the byte of the previous step's
// S-box word that lands in this step's index; Before is word I without that
// word XORed in. Both move on to the next step, whose rotation is Next. Steps
// 0, 1 read the pass's first S-box, 2, 3 the second, and so on alternating.
template <int I, unsigned R, unsigned Next>
__attribute__((always_inline)) inline void Step(std::uint32_t (&w)[16], const TSBoxes& boxes, std::uint32_t& low,
                                                std::uint32_t& before) {
  const std::size_t index = ((before >> R) & 0xFF) ^ low;
  const std::size_t box = (I / 2) % 2;
  const std::uint32_t e = RotateLeft(boxes.Words[box][index], R);
  // The next step reads its word rotated by Next bits: the S-box word's
  // byte at bit Next - R (a little-endian word's byte k is bits 8k to 8k + 7).
  low = boxes.Bytes[box][4 * index + ((Next - R) & 31) / 8];
  // Kept as a whole register: the XOR of two bytes would otherwise be done on
  // bytes and then widened again, one more operation on the chain.
  asm("" : "+r"(low));
  before = w[(I + 1) & 15];
  w[(I + 1) & 15] = before ^ e;
  w[(I + 15) & 15] ^= e;
}

template <unsigned R, unsigned Next, std::size_t... I>
__attribute__((always_inline)) inline void Round(std::uint32_t (&w)[16], const TSBoxes& boxes,
                                                 std::uint32_t& low, std::uint32_t& before,
                                                 std::index_sequence<I...>) {
  (Step<static_cast<int>(I), R, I == 15 ? Next : R>(w, boxes, low, before), ...);
}

}  // namespace

// The digest of TestPattern.
const std::uint8_t THash_Snefru::KnownAnswerVector[32] = {
    0xd6, 0x90, 0xee, 0x67, 0x28, 0xd9, 0xba, 0x02, 0xa3, 0xc7, 0x90, 0xee, 0x50, 0x73, 0x19, 0x74,
    0x1f, 0xbf, 0x6b, 0x83, 0xeb, 0x9a, 0x6b, 0xdf, 0xf5, 0x7a, 0xd8, 0xc3, 0x07, 0x8d, 0xa4, 0x34};

THash_Snefru::~THash_Snefru() { SecureZero(Work, sizeof Work); }

void THash_Snefru::CopyState(const THash& source) {
  TBlockHash::CopyState(source);
  std::memcpy(Work, static_cast<const THash_Snefru&>(source).Work, sizeof Work);
}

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
  // Before the first step nothing was XORed into word 0.
  std::uint32_t low = 0;
  std::uint32_t before = w[0];
  for (int pass = 0; pass < Passes; ++pass) {
    const TSBoxes boxes = PassSBoxes(pass);
    Round<0, 16>(w, boxes, low, before, std::make_index_sequence<16>{});
    Round<16, 24>(w, boxes, low, before, std::make_index_sequence<16>{});
    Round<24, 8>(w, boxes, low, before, std::make_index_sequence<16>{});
    Round<8, 0>(w, boxes, low, before, std::make_index_sequence<16>{});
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
