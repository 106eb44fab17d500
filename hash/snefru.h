// THash_Snefru: a 256-bit hash on the Snefru compression function with its
// published S-boxes, in this system's own form: little-endian words, no
// feed-forward of the chaining state, and a padding of zeros and the bit
// length without a marker byte. Its digests are therefore not those of the
// published Snefru.
#pragma once

#include <cstdint>

#include "block_hash.h"
#include "hash_frame.h"

namespace vexo {

class THash_Snefru : public THashFrame<THash_Snefru, TBlockHash<32>> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr THashTraits Traits{.Name = "THash_Snefru", .DigestSize = 32, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_Snefru() override;

  void Start() override;
  // Zeros after the data and the 64-bit bit length in the last eight bytes;
  // the length shares the last block with at most 23 data bytes and takes a
  // block of its own otherwise.
  void Finish() override;
  // Work words 0 to 7, the chaining state: the digest.
  std::uint8_t* DigestBytes() noexcept override;
  void Transform(const std::uint8_t* block) override { Compress(block); }

  // Eight passes, each over two of the sixteen S-boxes: no other count reads
  // only the S-boxes there are.
  static constexpr std::int32_t Passes = 8;

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
  void CopyState(const THash& source) override;

  // Words 0-7: the chaining state; words 8-15: the message words of a block
  // during its compression.
  std::uint32_t Work[16] = {};

 private:
  void Compress(const std::uint8_t* block) noexcept;
};

}  // namespace vexo
