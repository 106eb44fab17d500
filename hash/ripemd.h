// The RIPEMD members of the MD4 family: RIPEMD-128, -160, -256 and -320.
// Each is two parallel lines of steps over one block; the 128 and 160 bit
// members combine the lines at the end, the 256 and 320 bit members keep
// them apart (exchanging one register after each round) and so double the
// state. RIPEMD-256 is the framework's default hash class.
#pragma once

#include "md4.h"

namespace vexo {

class THash_RipeMD128 : public THashFrame<THash_RipeMD128, THash_MD4> {
 public:
  static const std::uint8_t KnownAnswerVector[16];
  static constexpr THashTraits Traits{.Name = "THash_RipeMD128", .DigestSize = 16, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
};

class THash_RipeMD160 : public THashFrame<THash_RipeMD160, THash_MD4> {
 public:
  static const std::uint8_t KnownAnswerVector[20];
  static constexpr THashTraits Traits{.Name = "THash_RipeMD160", .DigestSize = 20, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
};

class THash_RipeMD256 : public THashFrame<THash_RipeMD256, THash_MD4> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr THashTraits Traits{.Name = "THash_RipeMD256", .DigestSize = 32, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  // Its own initial values: the right line starts from words 5 to 8 of the
  // common ones.
  void Start() override;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
};

class THash_RipeMD320 : public THashFrame<THash_RipeMD320, THash_MD4> {
 public:
  static const std::uint8_t KnownAnswerVector[40];
  static constexpr THashTraits Traits{.Name = "THash_RipeMD320", .DigestSize = 40, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
};

}  // namespace vexo
