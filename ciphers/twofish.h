// TCipher_Twofish: the Twofish block cipher. 128-bit block, 16 rounds, keys
// of up to 256 bits, key-dependent S-boxes folded with the MDS matrix into
// four tables at key setup. The block function, the fixed tables, the S-box
// construction and the zero-padding of short keys are those of the published
// Twofish; the key schedule forms each odd round key from A + (B >> 1)
// where the published one uses A + 2B, so its ciphertexts differ from the
// published Twofish's.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: the whitening keys K0..K7, the round keys
// K8..K39 (round r uses K[2r+8] and K[2r+9]), then the key-dependent tables
// T0..T3 of the round function g.
struct TTwofishKey {
  std::uint32_t K[40];
  std::uint32_t T[4][256];
};

// The routine that fills the four key-dependent tables from the Words S-box
// key words (2, 3 or 4). InitCipherFramework chooses TwofishMakeTables: the
// AVX2 routine where ProcessorFeatures().Avx2 (the processor and the system
// support it), the portable one otherwise, which is also the routine before
// the start-up. Both stay callable so that they can be compared; the AVX2 one
// only where ProcessorFeatures().Avx2.
using TTwofishTablesProc = void (*)(std::uint32_t (&tables)[4][256], const std::uint32_t* sboxKey, int words);
void TwofishMakeTablesPortable(std::uint32_t (&tables)[4][256], const std::uint32_t* sboxKey, int words) noexcept;
void TwofishMakeTablesAvx2(std::uint32_t (&tables)[4][256], const std::uint32_t* sboxKey, int words) noexcept;
extern TTwofishTablesProc TwofishMakeTables;

class TCipher_Twofish : public TCipherFrame<TCipher_Twofish, TTwofishKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_Twofish",
                                        .BlockSize = 16,
                                        .KeySize = 32,
                                        .UserSize = sizeof(TTwofishKey),
                                        .KnownAnswer = KnownAnswerVector};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;

 protected:
  // How the odd round key of each pair is formed from A and B: this class's
  // A + (B >> 1), or the published Twofish's A + 2B. Only the first is ever
  // used for coding data; a subclass may build the published schedule to
  // check everything else against the published Twofish.
  enum class TOddRoundKey { HalfB, DoubleB };
  void BuildSchedule(const std::uint8_t* key, std::int32_t size, TOddRoundKey rule);

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size) { BuildSchedule(key, size, TOddRoundKey::HalfB); }
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_Twofish::Traits.UserSize == 4256);

}  // namespace vexo
