/*
 * Hashes by pushing bytes one at a time through a keyless cipher step whose deck and indices are
 * the whole running state. Start must come before Feed or Finish, since the member defaults leave
 * the deck all zero. The shorter classes share this code and differ through DigestSize(), which
 * also enters the closing bytes, so a short digest is not a prefix of a longer one.
 */
#include "hash/sapphire.h"

#include <cstring>

#include "protection/bytes.h"

namespace vexo {

namespace {

// Must be at least the largest digest size, because Finish reads one closing byte per digest byte.
constexpr std::size_t ClosingBlockSize = 40;

}  // namespace

// The digests of TestPattern.
const std::uint8_t THash_Sapphire320::KnownAnswerVector[40] = {
    0xd8, 0xed, 0xa5, 0x74, 0x99, 0x48, 0xac, 0x0b, 0x00, 0x90, 0xcd, 0x87, 0x61, 0xf2,
    0x18, 0xdb, 0xa4, 0x1d, 0xcb, 0x73, 0xe4, 0x33, 0x99, 0xdd, 0x37, 0x12, 0x06, 0x93,
    0x97, 0x33, 0x95, 0x00, 0x4a, 0xcf, 0x86, 0xdb, 0x23, 0x6d, 0xe7, 0x6b};
const std::uint8_t THash_Sapphire288::KnownAnswerVector[36] = {
    0x40, 0xf6, 0x5a, 0x37, 0xd8, 0xcb, 0x11, 0x65, 0xdc, 0xfb, 0xde, 0x63, 0x2b, 0x2c, 0xbe, 0x9c, 0x2b, 0xb7,
    0xf3, 0xed, 0x22, 0xd1, 0xeb, 0xef, 0x0f, 0xa1, 0x88, 0xed, 0x23, 0xf0, 0x7f, 0x9c, 0x7e, 0x61, 0x37, 0x40};
const std::uint8_t THash_Sapphire256::KnownAnswerVector[32] = {
    0xe7, 0xc8, 0x2b, 0x6d, 0x25, 0x8a, 0xfd, 0xe0, 0x34, 0x42, 0x93, 0xa3, 0xe2, 0xe5, 0x28, 0x96,
    0xa5, 0x46, 0x50, 0x6b, 0x13, 0x93, 0x86, 0x1b, 0x40, 0xc6, 0x93, 0x4b, 0x51, 0xfa, 0x66, 0xdd};
const std::uint8_t THash_Sapphire224::KnownAnswerVector[28] = {
    0x8f, 0x3e, 0xc5, 0x57, 0x92, 0x31, 0x6c, 0xdf, 0xca, 0x40, 0x18, 0x3a, 0x86, 0x08,
    0x08, 0x99, 0x34, 0xfd, 0xeb, 0x21, 0xab, 0xa4, 0x52, 0x0f, 0x40, 0x17, 0xd3, 0xd0};
const std::uint8_t THash_Sapphire192::KnownAnswerVector[24] = {0x95, 0x41, 0x3f, 0xe0, 0x2b, 0x52, 0x7e, 0x50,
                                                               0xb5, 0xff, 0x57, 0xeb, 0x76, 0x3d, 0x32, 0x51,
                                                               0x29, 0xeb, 0x79, 0x6f, 0x4a, 0x64, 0xfb, 0x17};
const std::uint8_t THash_Sapphire160::KnownAnswerVector[20] = {0x73, 0xd9, 0x1a, 0xce, 0xb1, 0x75, 0xfd,
                                                               0x04, 0x90, 0x7a, 0x97, 0x41, 0x3c, 0x20,
                                                               0x0f, 0x53, 0x2c, 0x22, 0xb3, 0x8c};
const std::uint8_t THash_Sapphire128::KnownAnswerVector[16] = {0x47, 0xae, 0x16, 0x13, 0xc9, 0x3a, 0x94, 0x2d,
                                                               0x26, 0x74, 0x8d, 0x62, 0x43, 0x26, 0x88, 0xd8};

THash_Sapphire320::~THash_Sapphire320() {
  SecureZero(DigestArea, sizeof DigestArea);
  SecureZero(Deck, sizeof Deck);
  RotorIndex = RatchetIndex = AvalancheIndex = PrevInput = PrevOutput = 0;
  ByteCount = 0;
}

// The cast is unchecked, so source must be a Sapphire object. Deck, indices and count go together;
// a copy lacking one of them would hash later bytes differently.
void THash_Sapphire320::CopyState(const THash &source) {
  THash::CopyState(source);
  const auto &other = static_cast<const THash_Sapphire320 &>(source);
  ByteCount = other.ByteCount;
  RotorIndex = other.RotorIndex;
  RatchetIndex = other.RatchetIndex;
  AvalancheIndex = other.AvalancheIndex;
  PrevInput = other.PrevInput;
  PrevOutput = other.PrevOutput;
  std::memcpy(Deck, other.Deck, sizeof Deck);
  std::memcpy(DigestArea, other.DigestArea, sizeof DigestArea);
}

// The deck starts as the descending permutation, Deck[0] = 255 to Deck[255] = 0. The digest area
// has to be cleared because Finish XORs into it.
void THash_Sapphire320::Start() {
  std::memset(DigestArea, 0, sizeof DigestArea);
  ByteCount = 0;
  RotorIndex = 1;
  RatchetIndex = 3;
  AvalancheIndex = 5;
  PrevInput = 7;
  PrevOutput = 11;
  for (int i = 0; i < 256; ++i) Deck[i] = static_cast<std::uint8_t>(255 - i);
  NotifyChain(true);
}

// Indices wrap modulo 256. In the first step after Start, the ratchet becomes 3 + Deck[1] = 257,
// so 1, and the rotor moves to 2; an input of 0 then returns 249.
std::uint8_t THash_Sapphire320::Step(std::uint8_t b) noexcept {
  RatchetIndex = static_cast<std::uint8_t>(RatchetIndex + Deck[RotorIndex++]);
  // Four entries move round in a cycle through t, which keeps the deck a permutation even where
  // indices coincide.
  const std::uint8_t t = Deck[PrevOutput];
  Deck[PrevOutput] = Deck[RatchetIndex];
  Deck[RatchetIndex] = Deck[PrevInput];
  Deck[PrevInput] = Deck[RotorIndex];
  Deck[RotorIndex] = t;
  AvalancheIndex = static_cast<std::uint8_t>(AvalancheIndex + Deck[t]);
  const auto s = static_cast<std::uint8_t>(Deck[PrevInput] + Deck[PrevOutput] + Deck[AvalancheIndex]);
  // Both are set only after their old values have served as deck indices above; the next step uses
  // the new ones.
  PrevInput = b;
  PrevOutput = b ^ Deck[static_cast<std::uint8_t>(Deck[RatchetIndex] + Deck[RotorIndex])] ^ Deck[Deck[s]];
  return PrevOutput;
}

void THash_Sapphire320::Feed(const void *data, std::int64_t size) {
  if (data == nullptr || size <= 0) return;
  // The step reads one byte at a time, so data that is the digest area itself
  // is read as it stands; the step never writes the digest area.
  const auto *p = static_cast<const std::uint8_t *>(data);
  ByteCount += static_cast<std::uint64_t>(size);
  for (std::int64_t i = 0; i < size; ++i) Step(p[i]);
}

void THash_Sapphire320::Finish() {
  const auto d = static_cast<std::uint8_t>(DigestSize());
  std::uint8_t b = d;
  // b keeps the running XOR: for a 32-byte digest the bytes start 223, 33, 220.
  for (int n = 255; n >= 0; --n) {
    b ^= static_cast<std::uint8_t>(n);
    Step(b);
  }
  ByteCount += 256;

  std::uint8_t closing[ClosingBlockSize] = {0x80, 0x02, 0x00, d, 1, 3, 5, 7, 11};
  // The bit length modulo 2^32 with a zero upper half, the field the stored
  // digests of this construction were made with.
  StoreLE64(closing + 9, static_cast<std::uint32_t>(ByteCount * 8));
  // Only the first d closing bytes are used, so a 16-byte digest leaves out the last byte of the
  // length field, which is zero anyway.
  for (std::size_t i = 0; i < d; ++i) DigestArea[i] ^= Step(closing[i]);
  ByteCount += d;
  SecureZero(closing, sizeof closing);
  NotifyChain(false);
}

}  // namespace vexo
