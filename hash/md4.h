// THash_MD4 carries the block machinery of the MD4 family: a 64-byte input
// block, a byte counter, MD-style padding with a 64-bit length field, and the
// virtual Transform that compresses one block into the chaining state. The
// other members (MD5, the RIPEMD and SHA classes, Tiger) replace Transform
// and, where their algorithm needs it, Start and Finish.
#pragma once

#include <cstdint>

#include "hash/hash.h"

namespace vexo {

class THash_MD4 : public THash {
 public:
  explicit THash_MD4(TProtection* next = nullptr) : THash(next) {}
  ~THash_MD4() override;

  static const THashClass& StaticClass() noexcept;
  const THashClass& ClassType() const noexcept override { return StaticClass(); }

  void Start() override;
  void Feed(const void* data, std::int64_t size) override;
  void Finish() override;
  // The chaining state itself: the digest is its first DigestSize bytes.
  std::uint8_t* DigestBytes() noexcept override;

  // Compresses one 64-byte block, anywhere in memory, into State.
  virtual void Transform(const std::uint8_t* block);

 protected:
  // Compresses Count consecutive blocks; a member overrides it to keep the
  // compression inline across blocks.
  virtual void TransformBlocks(const std::uint8_t* data, std::size_t count);

  static constexpr std::int64_t BlockSize = 64;

  // The initial chaining values of the MD4 family (MD4, MD5, RIPEMD-128,
  // -160 and -320, SHA and SHA-1 each use a prefix of them).
  static constexpr std::uint32_t CommonInitialState[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                                                           0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};

  // Resets the counter, the block and the state, then NotifyChain(true).
  void StartWith(const std::uint32_t (&initial)[10]);
  // The padding: 0x80, zeros, and the bit length in the last eight bytes of
  // the block (least significant byte first unless BigEndianLength), then
  // the last Transform; the block is cleared afterwards.
  void PadAndCompress(bool bigEndianLength);

  // Bytes fed since Start. Counted in 64 bits, so the length field is the
  // exact bit length at every size the published algorithms define.
  std::uint64_t ByteCount = 0;
  std::uint8_t Block[BlockSize] = {};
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
