// TCipher_IDEA: the published IDEA block cipher. A 64-bit block of four
// 16-bit words, a 128-bit key expanded into 52 subkeys, eight rounds and an
// output transformation built from XOR, addition modulo 2^16 and
// multiplication modulo 65537.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: the encryption subkeys Z1..Z52, then the decryption
// subkeys D1..D52, each list in the order the block function consumes it.
struct TIDEAKey {
  static constexpr int Subkeys = 52;
  std::uint16_t Encode[Subkeys];
  std::uint16_t Decode[Subkeys];
};

class TCipher_IDEA : public TCipherFrame<TCipher_IDEA, TIDEAKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_IDEA",
                                        .BlockSize = 8,
                                        .KeySize = 16,
                                        .UserSize = sizeof(TIDEAKey),
                                        .KnownAnswer = KnownAnswerVector};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;

  // The word operations of the cipher, 0 standing for 65536 in both.
  static std::uint16_t Multiply(std::uint16_t a, std::uint16_t b) noexcept;
  static std::uint16_t Inverse(std::uint16_t x) noexcept;  // x ⊙ Inverse(x) = 1

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size);
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_IDEA::Traits.UserSize == 208);

}  // namespace vexo
