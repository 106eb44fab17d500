// TCipher_3Way: the 3-Way block cipher of 1993. A 96-bit block and a 96-bit
// key, both three 32-bit little-endian words; eleven rounds of a bitwise
// round function and a final key addition; no tables.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: the encryption key and its twelve round constants,
// then the decryption key mu(theta(k)) and its twelve round constants.
struct T3WayKey {
  std::uint32_t EncodeKey[3];
  std::uint32_t EncodeConstants[12];
  std::uint32_t DecodeKey[3];
  std::uint32_t DecodeConstants[12];
};

// The multi-block routine behind EncodeBlocks and DecodeBlocks: Count
// independent blocks in place, encrypted or decrypted. InitCipherFramework
// chooses ThreeWayCodeBlocks: the AVX2 routine where ProcessorFeatures().Avx2
// (the processor and the system support it), the portable one otherwise,
// which is also the routine before the start-up. Both stay callable so that
// they can be compared; the AVX2 one only where ProcessorFeatures().Avx2.
using TThreeWayBlocksProc = void (*)(const T3WayKey& key, std::uint8_t* blocks, std::int64_t count, bool decode);
void ThreeWayCodeBlocksPortable(const T3WayKey& key, std::uint8_t* blocks, std::int64_t count, bool decode) noexcept;
void ThreeWayCodeBlocksAvx2(const T3WayKey& key, std::uint8_t* blocks, std::int64_t count, bool decode) noexcept;
extern TThreeWayBlocksProc ThreeWayCodeBlocks;

class TCipher_3Way : public TCipherFrame<TCipher_3Way, T3WayKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_3Way",
                                        .BlockSize = 12,
                                        .KeySize = 12,
                                        .UserSize = sizeof(T3WayKey),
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
static_assert(TCipher_3Way::Traits.UserSize == 120);

}  // namespace vexo
