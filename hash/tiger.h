// Tiger: the 192-bit hash on the block machinery of the MD4 family, with
// three passes of eight rounds over 64-bit words by default. Its chaining
// state is words 0 to 5 of State, read as three little-endian 64-bit values
// a, b and c; the digest is a, b and c, each least significant byte first.
#pragma once

#include <cstdint>

#include "md4.h"

namespace vexo {

class THash_Tiger : public THashFrame<THash_Tiger, THash_MD4> {
 public:
  static const std::uint8_t KnownAnswerVector[24];
  static constexpr THashTraits Traits{.Name = "THash_Tiger", .DigestSize = 24, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;

  // Keeps Passes when it lies in 3..32, otherwise sets 3.
  void Start() override;
  // The MD4 family's padding with 0x01 as the marker and the 64-bit bit length.
  void Finish() override;
  void Transform(const std::uint8_t* block) override;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
  void CopyState(const THash& source) override;

  // The number of passes, 3 to 32 from the first Start on; 0 before it.
  std::int32_t Passes = 0;
};

}  // namespace vexo
