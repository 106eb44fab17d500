// THash_MD4 is the MD4 family's base: the 64-byte block buffering with 0x80
// padding and the 64-bit length field, the ten-word chaining state that is
// also the digest storage, and the virtual Transform that compresses one
// block into it. The other members (MD5, the RIPEMD and SHA classes, Tiger)
// replace Transform and, where their algorithm needs it, Start and Finish.
#pragma once

#include <cstdint>

#include "block_hash.h"
#include "hash_frame.h"

namespace vexo {

class THash_MD4 : public THashFrame<THash_MD4, TBlockHash<64>> {
 public:
  static const std::uint8_t KnownAnswerVector[16];
  static constexpr THashTraits Traits{.Name = "THash_MD4", .DigestSize = 16, .KnownAnswer = KnownAnswerVector};

  using THashFrame::THashFrame;
  ~THash_MD4() override;

  void Start() override;
  void Finish() override;
  // The chaining state itself: the digest is its first DigestSize bytes.
  std::uint8_t* DigestBytes() noexcept override;

  // Compresses one 64-byte block, anywhere in memory, into State.
  void Transform(const std::uint8_t* block) override;

 protected:
  // Compresses Count consecutive blocks; a member overrides it to keep the
  // compression inline across blocks.
  void TransformBlocks(const std::uint8_t* data, std::size_t count) override;
  void CopyState(const THash& source) override;

  // The initial chaining values of the MD4 family (MD4, MD5, RIPEMD-128,
  // -160 and -320, SHA and SHA-1 each use a prefix of them).
  static constexpr std::uint32_t CommonInitialState[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                                                           0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};

  // Resets the counter, the block and the state, then NotifyChain(true).
  void StartWith(const std::uint32_t (&initial)[10]);
  // The family's padding: 0x80, zeros and the bit length, least significant
  // byte first unless BigEndianLength.
  void PadAndCompress(bool bigEndianLength) { TBlockHash::PadAndCompress(0x80, bigEndianLength); }

  std::uint32_t State[10] = {};
};

// Defines Transform and TransformBlocks of a member over its inline
// compression function Compress(State, Block).
#define VEXO_MD4_FAMILY_TRANSFORMS(Class, Compress)                            \
  void Class::Transform(const std::uint8_t* block) { Compress(State, block); } \
  void Class::TransformBlocks(const std::uint8_t* data, std::size_t count) {   \
    for (; count > 0; --count, data += BlockSize) Compress(State, data);       \
  }

}  // namespace vexo
