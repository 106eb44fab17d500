// TCipher_Blowfish: the published Blowfish block cipher. 64-bit block, 16
// Feistel rounds, an 18-word P-array and four key-dependent 256-word S-boxes,
// keys of up to 56 bytes. It is the default cipher class of the framework.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key-schedule area: S1..S4 in words 0..1023, P1..P18 in words
// 1024..1041, the order the block routines read them in.
struct TBlowfishKey {
  std::uint32_t Words[4 * 256 + 18];
};

class TCipher_Blowfish : public TCipherFrame<TCipher_Blowfish, TBlowfishKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_Blowfish",
                                        .BlockSize = 8,
                                        .KeySize = 56,
                                        .UserSize = sizeof(TBlowfishKey),
                                        .KnownAnswer = KnownAnswerVector};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;
  void DecodeChain(void* data, std::int64_t count, void* feedback, bool doubleFeedback) override;

  // The block routines work on the key-schedule area's words. Each set
  // encrypts one block, encrypts chained blocks (see TCipher::EncodeChain),
  // encrypts or decrypts any number of independent blocks, and decrypts
  // chained blocks (see TCipher::DecodeChain).
  struct TBlockRoutines {
    void (*Encode)(const std::uint32_t* tables, void* block) noexcept;
    void (*EncodeChain)(const std::uint32_t* tables, const void* source, void* dest, std::int64_t count,
                        void* feedback, bool doubleFeedback) noexcept;
    void (*EncodeMany)(const std::uint32_t* tables, void* blocks, std::int64_t count) noexcept;
    void (*Decode)(const std::uint32_t* tables, void* blocks, std::int64_t count) noexcept;
    void (*DecodeChain)(const std::uint32_t* tables, void* data, std::int64_t count, void* feedback,
                        bool doubleFeedback) noexcept;
  };
  // Two interchangeable pairs with identical results: one reverses the bytes
  // of the block's big-endian words with the processor's byte-swap
  // instruction, the other by exchanging the two low bytes, rotating by 16
  // bits and exchanging them again, for processors without that instruction.
  static const TBlockRoutines SwapInstructionRoutines;
  static const TBlockRoutines ExchangeRotateRoutines;

  // Installs a pair for the class as a whole, every instance included; the
  // cipher framework's start-up chooses it by the processor class.
  static void UseBlockRoutines(const TBlockRoutines& routines) noexcept { routines_ = routines; }
  static const TBlockRoutines& BlockRoutines() noexcept { return routines_; }

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size);
  std::uint32_t* Tables() noexcept { return Key().Words; }

  static TBlockRoutines routines_;
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_Blowfish::Traits.UserSize == 4168);

}  // namespace vexo
