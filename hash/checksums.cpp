/*
 * Computes five small checksums, each keeping its running value as bytes in Register, which is
 * also the digest storage that a chained object may overwrite. Start sets the initial value and
 * notifies the chain, and Feed updates a copy that SetValue stores back. CRC-32 alone has a
 * closing step; the others use THash's Finish, which just notifies the chain.
 */
#include "hash/checksums.h"

#include <array>
#include <bit>
#include <cstring>

#include "protection/bytes.h"
#include "protection/support.h"

namespace vexo {

namespace {

// T[i]: the remainder of i * x^16 divided by x^16 + x^12 + x^5 + 1, most
// significant bit first.
constexpr std::array<std::uint16_t, 256> MakeCcittTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    // Bits shifted past bit 15 are never tested and fall away in the cast. For i = 1, c reaches
    // 0x8000 after seven shifts, and the eighth gives 0x10000 ^ 0x1021, stored as 0x1021.
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    table[i] = static_cast<std::uint16_t>(c);
  }
  return table;
}

constexpr auto CcittTable = MakeCcittTable();
static_assert(CcittTable[1] == 0x1021 && CcittTable[2] == 0x2042 && CcittTable[255] == 0x1EF0);

const auto *Bytes(const void *data) noexcept { return static_cast<const std::uint8_t *>(data); }

}  // namespace

// The checksums of TestPattern are each class's known answer.

// XOR-16

const std::uint8_t THash_XOR16::KnownAnswerVector[2] = {0x79, 0xe8};

THash_XOR16::~THash_XOR16() { SecureZero(Register, sizeof Register); }

// The cast relies on AssignState, which has already refused a source of another class.
void THash_XOR16::CopyState(const THash &source) {
  TChecksum::CopyState(source);
  std::memcpy(Register, static_cast<const THash_XOR16 &>(source).Register, sizeof Register);
}

std::uint16_t THash_XOR16::Value() const noexcept { return LoadLE16(Register); }
void THash_XOR16::SetValue(std::uint16_t value) noexcept { StoreLE16(Register, value); }

// The register is set before the notice: a chained MAC mixes in its key at that point, and a later
// SetValue would wipe it out.
void THash_XOR16::StartWith(std::uint16_t initial) {
  SetValue(initial);
  NotifyChain(true);
}

void THash_XOR16::Start() { StartWith(0); }

// Each Feed works on a copy of the register, so data that is the register
// itself (the coding actions feed the digest back) is read as it was.
void THash_XOR16::Feed(const void *data, std::int64_t size) {
  if (data == nullptr || size <= 0) return;
  const std::uint8_t *p = Bytes(data);
  std::uint16_t r = Value();
  for (std::int64_t i = 0; i < size; ++i) r = static_cast<std::uint16_t>(std::rotl(r, 5) ^ p[i]);
  SetValue(r);
}

// XOR-32

const std::uint8_t THash_XOR32::KnownAnswerVector[4] = {0x8d, 0xad, 0x89, 0x7f};

THash_XOR32::~THash_XOR32() { SecureZero(Register, sizeof Register); }

void THash_XOR32::CopyState(const THash &source) {
  TChecksum::CopyState(source);
  std::memcpy(Register, static_cast<const THash_XOR32 &>(source).Register, sizeof Register);
}

std::uint32_t THash_XOR32::Value() const noexcept { return LoadLE32(Register); }
void THash_XOR32::SetValue(std::uint32_t value) noexcept { StoreLE32(Register, value); }

void THash_XOR32::StartWith(std::uint32_t initial) {
  SetValue(initial);
  NotifyChain(true);
}

void THash_XOR32::Start() { StartWith(0); }

void THash_XOR32::Feed(const void *data, std::int64_t size) {
  if (data == nullptr || size <= 0) return;
  const std::uint8_t *p = Bytes(data);
  std::uint32_t r = Value();
  if (size % 2 != 0) {
    r ^= *p++;
    --size;
  }
  for (; size > 0; size -= 2, p += 2) r = RotateLeft(r, 5) ^ LoadLE16(p);
  SetValue(r);
}

// CRC-32

const std::uint8_t THash_CRC32::KnownAnswerVector[4] = {0x58, 0xee, 0x1f, 0x31};

void THash_CRC32::Start() { StartWith(0xFFFFFFFFu); }

void THash_CRC32::Feed(const void *data, std::int64_t size) { SetValue(UpdateCRC32(Value(), data, size)); }

void THash_CRC32::Finish() {
  // Inverted before the notice, so that a chained object codes the final digest.
  SetValue(~Value());
  NotifyChain(false);
}

// CRC-16 CCITT

const std::uint8_t THash_CRC16_CCITT::KnownAnswerVector[2] = {0xb0, 0xd1};

void THash_CRC16_CCITT::Start() { StartWith(0xFFFF); }

void THash_CRC16_CCITT::Feed(const void *data, std::int64_t size) {
  if (data == nullptr || size <= 0) return;
  const std::uint8_t *p = Bytes(data);
  unsigned r = Value();
  // The table entry for the outgoing high byte stands for eight single-bit steps. From 0xFFFF a
  // zero byte gives 0xFF00 ^ 0x1EF0 = 0xE1F0. The mask keeps r within 16 bits, so r >> 8 stays a
  // valid index.
  for (std::int64_t i = 0; i < size; ++i) r = (((r << 8) | p[i]) & 0xFFFF) ^ CcittTable[r >> 8];
  SetValue(static_cast<std::uint16_t>(r));
}

// CRC-16 Standard

const std::uint8_t Thash_CRC16_Standard::KnownAnswerVector[2] = {0xed, 0x75};

// Start is inherited from THash_XOR16, so this CRC begins at 0.
void Thash_CRC16_Standard::Feed(const void *data, std::int64_t size) {
  SetValue(static_cast<std::uint16_t>(UpdateCRC16(Value(), data, size)));
}

}  // namespace vexo
