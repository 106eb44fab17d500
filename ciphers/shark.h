// TCipher_Shark: the SHARK block cipher (1996). A 64-bit block, six rounds
// of round-key addition, an 8-bit substitution and an 8x8 mixing matrix over
// GF(2^8) (none in the last round, which ends with a seventh key addition),
// a 128-bit key. The round keys come from SHARK itself, run in 64-bit cipher
// feedback over the expanded key under fixed preliminary keys.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: the encryption keys K0..K6, then the decryption
// keys D0..D6, 64-bit values with byte position 0 the most significant.
struct TSharkKey {
  static constexpr int RoundKeys = 7;
  std::uint64_t Encode[RoundKeys];
  std::uint64_t Decode[RoundKeys];
};

class TCipher_Shark : public TCipherFrame<TCipher_Shark, TSharkKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_Shark",
                                        .BlockSize = 8,
                                        .KeySize = 16,
                                        .UserSize = sizeof(TSharkKey),
                                        .KnownAnswer = KnownAnswerVector};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;

  // The inverse mixing: byte position i of the result is the field sum of
  // M[i][j] times byte position j of V.
  static std::uint64_t InverseMix(std::uint64_t v) noexcept;

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size);
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_Shark::Traits.UserSize == 112);

}  // namespace vexo
