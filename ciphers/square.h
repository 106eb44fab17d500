// TCipher_Square: the Square block cipher (1997). A 128-bit block seen as a
// 4x4 matrix of bytes, eight rounds of substitution, transposition, row
// mixing over GF(2^8) and round-key addition, a 128-bit key.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: nine encryption round keys E0..E8, then nine
// decryption round keys D0..D8, four row words each.
struct TSquareKey {
  static constexpr int RoundKeys = 9;
  std::uint32_t Encode[RoundKeys][4];
  std::uint32_t Decode[RoundKeys][4];
};

class TCipher_Square : public TCipherFrame<TCipher_Square, TSquareKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_Square",
                                        .BlockSize = 16,
                                        .KeySize = 16,
                                        .UserSize = sizeof(TSquareKey),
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
static_assert(TCipher_Square::Traits.UserSize == 288);

}  // namespace vexo
