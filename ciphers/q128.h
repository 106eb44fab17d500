// TCipher_Q128: the Q128 block cipher. A 128-bit block and a 128-bit key as
// four 32-bit little-endian words, sixteen rounds, one fixed 1024-word table
// that both the rounds and the key schedule index by a word's low 10 bits.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: sixteen round keys of four words, R0 first.
struct TQ128Key {
  std::uint32_t RoundKeys[16][4];
};

class TCipher_Q128 : public TCipherFrame<TCipher_Q128, TQ128Key> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_Q128",
                                        .BlockSize = 16,
                                        .KeySize = 16,
                                        .UserSize = sizeof(TQ128Key),
                                        .KnownAnswer = KnownAnswerVector};

  // The fixed table, shared by all instances.
  static const std::uint32_t Table[1024];

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size);
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_Q128::Traits.UserSize == 256);

}  // namespace vexo
