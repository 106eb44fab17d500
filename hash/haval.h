// HAVAL: a 128-byte block, an eight-word chaining state and three, four or
// five passes, with digests of 256, 224, 192, 160 and 128 bits. The number
// of passes is chosen at every Start; the compression routine for it is
// chosen with it, so no block decides on the passes.
#pragma once

#include <cstdint>

#include "block_hash.h"
#include "hash_frame.h"

namespace vexo {

class THash_Haval256 : public THashFrame<THash_Haval256, TBlockHash<128>> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr THashTraits Traits{.Name = "THash_Haval256", .DigestSize = 32, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_Haval256() override;

  void Start() override;
  void Feed(const void* data, std::int64_t size) override;
  // The padding records the version, the passes, the digest size and the
  // 64-bit bit length; the state is then folded to the digest size.
  void Finish() override;
  // The chaining state itself: the digest is its first DigestSize bytes.
  std::uint8_t* DigestBytes() noexcept override;

  // Compresses Count consecutive blocks into State with Passes passes.
  using TPassRoutine = void (*)(std::uint32_t* state, const std::uint8_t* data, std::size_t count);

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override { PassRoutine(State, data, count); }
  void CopyState(const THash& source) override;

  // Keeps Passes when it is 3, 4 or 5, otherwise takes the class's default
  // (3 up to 160 bits, 4 up to 224, else 5), and sets PassRoutine for it.
  void SelectPasses() noexcept;

  std::uint32_t State[8] = {};
  std::int32_t Passes = 0;
  // None until the first Start; Feed and Finish choose it then themselves.
  TPassRoutine PassRoutine = nullptr;

 private:
  void Fold() noexcept;
};

// The shorter digests: the same state and compression, folded further.
class THash_Haval224 : public THashFrame<THash_Haval224, THash_Haval256> {
 public:
  static const std::uint8_t KnownAnswerVector[28];
  static constexpr THashTraits Traits{.Name = "THash_Haval224", .DigestSize = 28, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Haval192 : public THashFrame<THash_Haval192, THash_Haval256> {
 public:
  static const std::uint8_t KnownAnswerVector[24];
  static constexpr THashTraits Traits{.Name = "THash_Haval192", .DigestSize = 24, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Haval160 : public THashFrame<THash_Haval160, THash_Haval256> {
 public:
  static const std::uint8_t KnownAnswerVector[20];
  static constexpr THashTraits Traits{.Name = "THash_Haval160", .DigestSize = 20, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

class THash_Haval128 : public THashFrame<THash_Haval128, THash_Haval256> {
 public:
  static const std::uint8_t KnownAnswerVector[16];
  static constexpr THashTraits Traits{.Name = "THash_Haval128", .DigestSize = 16, .KnownAnswer = KnownAnswerVector};
  using THashFrame::THashFrame;
};

}  // namespace vexo
