// The SAFER family: the published SAFER K and SK block ciphers (64-bit block,
// byte arithmetic, exponent and logarithm tables over 257, three layers of
// pseudo-Hadamard transforms per round). TCipher_SAFER holds the block
// routines and both key schedules and picks the strengthened one by key
// length; its six descendants fix the key length and the schedule:
//
//   TCipher_SAFER_K40  <- TCipher_SAFER_SK40    5-byte keys,  5 rounds
//   TCipher_SAFER_K64  <- TCipher_SAFER_SK64    8-byte keys,  6 rounds
//   TCipher_SAFER_K128 <- TCipher_SAFER_SK128  16-byte keys, 10 rounds
#pragma once

#include <cstdint>
#include <string_view>

#include "../cipher/cipher_frame.h"

namespace vexo {

// The key schedule a SAFER object uses. svSK is a request that Init resolves
// by key length into svSK40, svSK64 or svSK128; svSK and above are the
// strengthened schedules.
enum TSaferVariant : std::uint8_t {
  svK40 = 1,
  svK64 = 2,
  svK128 = 3,
  svSK = 4,
  svSK40 = 5,
  svSK64 = 6,
  svSK128 = 7,
};

// The key-schedule area: the exponent table E[x] = 45^x mod 257 (256 stored
// as 0), its inverse, then the subkeys K1..K(2 Rounds + 1) in order of use.
struct TSaferKey {
  static constexpr int MaxSubkeys = 2 * 13 + 1;
  std::uint8_t Exp[256];
  std::uint8_t Log[256];
  std::uint8_t Subkeys[MaxSubkeys][8];
};

class TCipher_SAFER : public TCipherFrame<TCipher_SAFER, TSaferKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_SAFER",
                                        .BlockSize = 8,
                                        .KeySize = 16,
                                        .UserSize = 768,
                                        .KnownAnswer = KnownAnswerVector};
  // A round count outside this range is replaced by the variant's own at the
  // next Init; the subkeys and the table indices of the schedule need it.
  static constexpr std::int32_t MinRounds = 4;
  static constexpr std::int32_t MaxRounds = 13;
  static_assert(2 * MaxRounds + 1 == TSaferKey::MaxSubkeys);

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  void EncodeBlocks(void* blocks, std::int64_t count) override;
  void DecodeBlocks(void* blocks, std::int64_t count) override;
  void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) override;

  // The first Init of an object fixes its round count for the object's life;
  // the variant is the schedule the last Init used.
  std::int32_t Rounds() const noexcept { return rounds_; }
  TSaferVariant Variant() const noexcept { return variant_; }

 protected:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size) { SetupVariant(key, size, svSK); }
  // The key schedule of every class of the family, for the requested variant.
  void SetupVariant(const std::uint8_t* key, std::int32_t size, TSaferVariant requested);
  void CopyState(const TCipher& other) noexcept override {
    TCipherFrame::CopyState(other);
    rounds_ = static_cast<const TCipher_SAFER&>(other).rounds_;
    variant_ = static_cast<const TCipher_SAFER&>(other).variant_;
  }

  std::int32_t rounds_ = 0;
  TSaferVariant variant_{};
};

// The descendants differ only in their key length and the schedule they
// name; an SK class keeps the key length of its K parent. The frame below
// holds what they share: the schedule's key set-up and the family's block
// size and key area in the traits.
template <class Derived, class Parent, TSaferVariant Schedule>
class TSaferDescendant : public TCipherFrame<Derived, TSaferKey, Parent> {
  using Frame = TCipherFrame<Derived, TSaferKey, Parent>;

 public:
  using Frame::Frame;

  static constexpr TCipherTraits TraitsOf(std::string_view name, std::int32_t keySize,
                                          const std::uint8_t* knownAnswer) noexcept {
    return {.Name = name,
            .BlockSize = TCipher_SAFER::Traits.BlockSize,
            .KeySize = keySize,
            .UserSize = TCipher_SAFER::Traits.UserSize,
            .KnownAnswer = knownAnswer};
  }

 protected:
  friend Frame;
  void SetupKey(const std::uint8_t* key, std::int32_t size) { this->SetupVariant(key, size, Schedule); }
};

class TCipher_SAFER_K40 : public TSaferDescendant<TCipher_SAFER_K40, TCipher_SAFER, svK40> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits = TraitsOf("TCipher_SAFER_K40", 5, KnownAnswerVector);
  using TSaferDescendant::TSaferDescendant;
};

class TCipher_SAFER_SK40 : public TSaferDescendant<TCipher_SAFER_SK40, TCipher_SAFER_K40, svSK40> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits =
      TraitsOf("TCipher_SAFER_SK40", TCipher_SAFER_K40::Traits.KeySize, KnownAnswerVector);
  using TSaferDescendant::TSaferDescendant;
};

class TCipher_SAFER_K64 : public TSaferDescendant<TCipher_SAFER_K64, TCipher_SAFER, svK64> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits = TraitsOf("TCipher_SAFER_K64", 8, KnownAnswerVector);
  using TSaferDescendant::TSaferDescendant;
};

class TCipher_SAFER_SK64 : public TSaferDescendant<TCipher_SAFER_SK64, TCipher_SAFER_K64, svSK64> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits =
      TraitsOf("TCipher_SAFER_SK64", TCipher_SAFER_K64::Traits.KeySize, KnownAnswerVector);
  using TSaferDescendant::TSaferDescendant;
};

class TCipher_SAFER_K128 : public TSaferDescendant<TCipher_SAFER_K128, TCipher_SAFER, svK128> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits = TraitsOf("TCipher_SAFER_K128", 16, KnownAnswerVector);
  using TSaferDescendant::TSaferDescendant;
};

class TCipher_SAFER_SK128 : public TSaferDescendant<TCipher_SAFER_SK128, TCipher_SAFER_K128, svSK128> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits =
      TraitsOf("TCipher_SAFER_SK128", TCipher_SAFER_K128::Traits.KeySize, KnownAnswerVector);
  using TSaferDescendant::TSaferDescendant;
};

// The size of the key-schedule area is part of the class's context.
static_assert(TCipher_SAFER::Traits.UserSize == 768);

}  // namespace vexo
