// TCipher_TEA and TCipher_TEAN: this framework's own variants of the Tiny
// Encryption Algorithm and of its extended form. 64-bit block of two
// little-endian words, 128-bit key, the constant 0x9E3779B9, 16 cycles (32
// Feistel rounds). Their round functions differ from the published ones, so
// the published test vectors do not hold for them; files coded under "TEA"
// depend on exactly these functions.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: the key as four little-endian words K0..K3, followed
// by 16 bytes the class reserves but never uses.
struct TTeaKey {
  std::uint32_t Words[4];
  std::uint32_t Unused[4];
};

class TCipher_TEA : public TCipherFrame<TCipher_TEA, TTeaKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_TEA",
                                        .BlockSize = 8,
                                        .KeySize = 16,
                                        .UserSize = sizeof(TTeaKey),
                                        .KnownAnswer = KnownAnswerVector};
  // Init brings the cycle count into this range; a new object has 0, so it
  // runs the minimum.
  static constexpr std::int32_t MinRounds = 16;
  static constexpr std::int32_t MaxRounds = 32;

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;

  // Cycles per block, each updating both halves; kept across Init calls.
  std::int32_t Rounds() const noexcept { return rounds_; }

 protected:
  friend TCipherFrame;
  // Shared with TCipher_TEAN: the key bytes, zero-padded to 16, are the key.
  void SetupKey(const std::uint8_t* key, std::int32_t size);
  void CopyState(const TCipher& other) noexcept override {
    TCipherFrame::CopyState(other);
    rounds_ = static_cast<const TCipher_TEA&>(other).rounds_;
  }

  std::int32_t rounds_ = 0;
};

// Same key and block layout as TCipher_TEA, extended round function.
class TCipher_TEAN : public TCipherFrame<TCipher_TEAN, TTeaKey, TCipher_TEA> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_TEAN",
                                        .BlockSize = TCipher_TEA::Traits.BlockSize,
                                        .KeySize = TCipher_TEA::Traits.KeySize,
                                        .UserSize = TCipher_TEA::Traits.UserSize,
                                        .KnownAnswer = KnownAnswerVector};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_TEA::Traits.UserSize == 32);

}  // namespace vexo
