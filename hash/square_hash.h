// THash_Square: a 128-bit hash of this system's own with the Square block
// cipher as its compression function. Each 16-byte block is encrypted under
// the key schedule of the chaining state; the new state is the ciphertext
// XORed with a feed-forward of bytes 0 to 3 of the object's block buffer as
// it stands at that compression. For a block completed in the buffer, and
// for the padding, those are the block's own first bytes; for a whole block
// compressed where it lies in the caller's data they are whatever the buffer
// holds then (zeros after Start). The digest therefore depends on how the
// data is divided among Feed calls: this is the one hash of the framework
// that is not split-invariant, and its known answer relies on it.
#pragma once

#include <cstdint>

#include "block_hash.h"
#include "hash_frame.h"

namespace vexo {

class THash_Square : public THashFrame<THash_Square, TBlockHash<16>> {
 public:
  static const std::uint8_t KnownAnswerVector[16];
  static constexpr THashTraits Traits{.Name = "THash_Square", .DigestSize = 16, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_Square() override;

  void Start() override;
  // 0x80, zeros and the length field in the last eight bytes of the block;
  // a block of its own follows when more than seven bytes are left.
  void Finish() override;
  // The chaining state: the digest.
  std::uint8_t* DigestBytes() noexcept override;
  void Transform(const std::uint8_t* block) override { Compress(block); }

 protected:
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
  void CopyState(const THash& source) override;
  // The bit length modulo 2^32 with a zero upper half: this hash has no peer
  // to agree with, and the digests it has stored were made with this field.
  std::uint64_t LengthField() const noexcept override { return static_cast<std::uint32_t>(ByteCount * 8); }

  std::uint32_t State[4] = {};

 private:
  void Compress(const std::uint8_t* block) noexcept;
};

}  // namespace vexo
