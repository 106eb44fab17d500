// The checksums under the hash interface: XOR-16 and XOR-32 (rotate and
// XOR), CRC-32, and two 16-bit CRCs. Each holds one register of its width,
// which is also its digest storage, least significant byte first; none has a
// block buffer.
#pragma once

#include <cstdint>

#include "hash.h"
#include "hash_frame.h"
#include "../protection/support.h"

namespace vexo {

// The common base of the checksums; it overrides nothing, has no digest and
// no instances, and shares THash's known answer, the test pattern itself.
class TChecksum : public THashFrame<TChecksum> {
 public:
  static constexpr THashTraits Traits{.Name = "TChecksum", .DigestSize = 0, .KnownAnswer = TestPattern.data()};
  using THashFrame::THashFrame;
};

// Per byte: the register rotated left by 5 within 16 bits, then the byte
// XORed into its low end.
class THash_XOR16 : public THashFrame<THash_XOR16, TChecksum> {
 public:
  static const std::uint8_t KnownAnswerVector[2];
  static constexpr THashTraits Traits{.Name = "THash_XOR16", .DigestSize = 2, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_XOR16() override;

  void Start() override;
  void Feed(const void *data, std::int64_t size) override;
  std::uint8_t *DigestBytes() noexcept override { return Register; }

 protected:
  void CopyState(const THash &source) override;
  // Starts with the register set to Initial.
  void StartWith(std::uint16_t initial);
  std::uint16_t Value() const noexcept;
  void SetValue(std::uint16_t value) noexcept;

  std::uint8_t Register[2] = {};
};

// Per 16-bit little-endian word: the register rotated left by 5 within 32
// bits, then the word XORed into its low half. A Feed of odd size first
// XORs its first byte in without rotation, so the checksum depends on how
// the data is divided among Feed calls of odd size. Coded as a stream of
// 4096-byte chunks, data of an odd length above 4096 ends in an odd chunk
// whose first byte is the one taken alone, and so differs from the same
// data given in one Feed; data of even length, or of at most one chunk,
// does not.
class THash_XOR32 : public THashFrame<THash_XOR32, TChecksum> {
 public:
  static const std::uint8_t KnownAnswerVector[4];
  static constexpr THashTraits Traits{.Name = "THash_XOR32", .DigestSize = 4, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_XOR32() override;

  void Start() override;
  void Feed(const void *data, std::int64_t size) override;
  std::uint8_t *DigestBytes() noexcept override { return Register; }

 protected:
  void CopyState(const THash &source) override;
  void StartWith(std::uint32_t initial);
  std::uint32_t Value() const noexcept;
  void SetValue(std::uint32_t value) noexcept;

  std::uint8_t Register[4] = {};
};

// The standard CRC-32 (zlib's, the Ethernet frame check): the reflected
// CRC with polynomial 0xEDB88320 from 0xFFFFFFFF, inverted by Finish. A
// second Finish inverts the register again.
class THash_CRC32 : public THashFrame<THash_CRC32, THash_XOR32> {
 public:
  static const std::uint8_t KnownAnswerVector[4];
  static constexpr THashTraits Traits{.Name = "THash_CRC32", .DigestSize = 4, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;

  void Start() override;
  void Feed(const void *data, std::int64_t size) override;
  void Finish() override;
};

// The CRC of the CCITT polynomial 0x1021, most significant bit first, from
// 0xFFFF, with each data byte entering at the low end of the register and
// no closing zero bytes: the register as it stands after the last byte.
class THash_CRC16_CCITT : public THashFrame<THash_CRC16_CCITT, THash_XOR16> {
 public:
  static const std::uint8_t KnownAnswerVector[2];
  static constexpr THashTraits Traits{.Name = "THash_CRC16_CCITT", .DigestSize = 2, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;

  void Start() override;
  void Feed(const void *data, std::int64_t size) override;
};

// CRC-16/ARC: the reflected CRC with polynomial 0xA001 from 0, no inversion.
class Thash_CRC16_Standard : public THashFrame<Thash_CRC16_Standard, THash_XOR16> {
 public:
  static const std::uint8_t KnownAnswerVector[2];
  static constexpr THashTraits Traits{
      .Name = "Thash_CRC16_Standard", .DigestSize = 2, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;

  void Feed(const void *data, std::int64_t size) override;
};

}  // namespace vexo
