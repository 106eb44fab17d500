// MD5: the MD4 machinery with the four-round MD5 compression.
#pragma once

#include "md4.h"

namespace vexo {

class THash_MD5 : public THash_MD4 {
 public:
  using THash_MD4::THash_MD4;
  static const THashClass& StaticClass() noexcept;
  const THashClass& ClassType() const noexcept override { return StaticClass(); }
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
};

}  // namespace vexo
