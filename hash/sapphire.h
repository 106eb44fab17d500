// The Sapphire II hashes: digests of 128 to 320 bits from the Sapphire II
// stream cipher's byte step, a 256-byte permutation (the deck) with five
// byte indices that every input byte shuffles. Finish runs a fixed closing
// sequence through the step and takes the cipher outputs of its last part as
// the digest.
#pragma once

#include <cstdint>

#include "hash.h"

namespace vexo {

class THash_Sapphire320 : public THash {
 public:
  explicit THash_Sapphire320(TProtection *next = nullptr) : THash(next) {}
  ~THash_Sapphire320() override;

  static const THashClass &StaticClass() noexcept;
  const THashClass &ClassType() const noexcept override { return StaticClass(); }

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

#define VEXO_SAPPHIRE_CLASS(Class)                                                  \
  class Class : public THash_Sapphire320 {                                          \
   public:                                                                          \
    using THash_Sapphire320::THash_Sapphire320;                                     \
    static const THashClass &StaticClass() noexcept;                                \
    const THashClass &ClassType() const noexcept override { return StaticClass(); } \
  };

VEXO_SAPPHIRE_CLASS(THash_Sapphire288)
VEXO_SAPPHIRE_CLASS(THash_Sapphire256)
VEXO_SAPPHIRE_CLASS(THash_Sapphire224)
VEXO_SAPPHIRE_CLASS(THash_Sapphire192)
VEXO_SAPPHIRE_CLASS(THash_Sapphire160)
VEXO_SAPPHIRE_CLASS(THash_Sapphire128)

#undef VEXO_SAPPHIRE_CLASS

}  // namespace vexo
