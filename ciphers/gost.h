// TCipher_Gost: the GOST 28147-89 block cipher in its basic 32-round
// encryption. 64-bit block, a 256-bit key used directly as eight 32-bit
// subkeys, and one fixed set of eight 4-bit S-boxes.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area is the key itself: K0..K7, little-endian words of
// the raw key bytes, zero-padded to 32 bytes.
struct TGostKey {
  std::uint32_t K[8];
};

class TCipher_Gost : public TCipherFrame<TCipher_Gost, TGostKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_Gost",
                                        .BlockSize = 8,
                                        .KeySize = 32,
                                        .UserSize = sizeof(TGostKey),
                                        .KnownAnswer = KnownAnswerVector};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size);
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_Gost::Traits.UserSize == 32);

}  // namespace vexo
