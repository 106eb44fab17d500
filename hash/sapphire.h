// The Sapphire II hashes: digests of 128 to 320 bits from the Sapphire II
// stream cipher's byte step, a 256-byte permutation (the deck) with five
// byte indices that every input byte shuffles. Finish runs a fixed closing
// sequence through the step and takes the cipher outputs of its last part as
// the digest.
#pragma once

#include <cstdint>

#include "hash.h"
#include "hash_frame.h"

namespace vexo {

class THash_Sapphire320 : public THashFrame<THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[40];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire320", .DigestSize = 40, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_Sapphire320() override;

  void Start() override;
  void Feed(const void *data, std::int64_t size) override;
  // Runs 256 bytes derived from the digest size through the step, then a
  // closing block (marker, digest size, the initial indices and the bit
  // length modulo 2^32 in eight bytes) whose first DigestSize cipher outputs are XORed into the digest
  // area. Every byte through the step counts in ByteCount, the closing bytes
  // included: the bit length covers the data and the 256 bytes before it,
  // and a second Finish, or the next piece of a coding run, continues the
  // count after the DigestSize closing bytes as well.
  void Finish() override;
  std::uint8_t *DigestBytes() noexcept override { return DigestArea; }

 protected:
  void CopyState(const THash &source) override;

  // Bytes run through the step since Start.
  std::uint64_t ByteCount = 0;

 private:
  // The Sapphire II encryption of one byte; returns the cipher output.
  std::uint8_t Step(std::uint8_t b) noexcept;

  std::uint8_t RotorIndex = 0;
  std::uint8_t RatchetIndex = 0;
  std::uint8_t AvalancheIndex = 0;
  std::uint8_t PrevInput = 0;
  std::uint8_t PrevOutput = 0;
  std::uint8_t Deck[256] = {};
  std::uint8_t DigestArea[40] = {};
};

// The shorter digests: the same step and closing, fewer closing outputs.
class THash_Sapphire288 : public THashFrame<THash_Sapphire288, THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[36];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire288", .DigestSize = 36, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Sapphire256 : public THashFrame<THash_Sapphire256, THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire256", .DigestSize = 32, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Sapphire224 : public THashFrame<THash_Sapphire224, THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[28];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire224", .DigestSize = 28, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Sapphire192 : public THashFrame<THash_Sapphire192, THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[24];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire192", .DigestSize = 24, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Sapphire160 : public THashFrame<THash_Sapphire160, THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[20];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire160", .DigestSize = 20, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Sapphire128 : public THashFrame<THash_Sapphire128, THash_Sapphire320> {
 public:
  static const std::uint8_t KnownAnswerVector[16];
  static constexpr THashTraits Traits{.Name = "THash_Sapphire128", .DigestSize = 16, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

}  // namespace vexo
