// MD5: the MD4 machinery with the four-round MD5 compression.
#pragma once

#include "md4.h"

namespace vexo {

class THash_MD5 : public THashFrame<THash_MD5, THash_MD4> {
 public:
  static const std::uint8_t KnownAnswerVector[16];
  static constexpr THashTraits Traits{.Name = "THash_MD5", .DigestSize = 16, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
};

}  // namespace vexo
