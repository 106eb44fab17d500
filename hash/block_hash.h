// TBlockHash: the block buffering shared by the block hashes. It counts the
// bytes fed since Start in 64 bits, keeps the partial input block, hands
// whole blocks of the caller's data to the class's compression where they
// lie, and pads the last block with a marker byte and the bit length in 64
// bits (or the narrower field of a construction of its own).
// A class supplies its chaining state, TransformBlocks, Start, Finish and
// DigestBytes, and its traits through the hash frame (hash_frame.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "hash.h"
#include "../protection/bytes.h"
#include "../protection/compiler.h"

namespace vexo {

template <std::int64_t BlockBytes>
class TBlockHash : public THash {
  static_assert(BlockBytes >= 16, "the padding needs room for the 8-byte length and its marker");

 public:
  void Feed(const void* data, std::int64_t size) override;

  // Compresses one block, anywhere in memory. The buffered blocks (a filled
  // partial block, the padding) go through it; a class whose single-block
  // compression is a separate routine overrides it.
  virtual void Transform(const std::uint8_t* block) { TransformBlocks(block, 1); }

  // The class's descriptor takes its block size from here.
  static constexpr std::int64_t BlockSize = BlockBytes;

 protected:
  explicit TBlockHash(TProtection* next) : THash(next) {}
  ~TBlockHash() override {
    SecureZero(Block, sizeof Block);
    ByteCount = 0;
  }

  // The counter and the partial block.
  void CopyState(const THash& source) override {
    THash::CopyState(source);
    const auto& other = static_cast<const TBlockHash&>(source);
    ByteCount = other.ByteCount;
    std::memcpy(Block, other.Block, sizeof Block);
  }

  // Compresses Count consecutive blocks from Data into the chaining state.
  virtual void TransformBlocks(const std::uint8_t* data, std::size_t count) = 0;

  // Back to no bytes fed: the counter and the block buffer (Start's part).
  void RestartBlocks() noexcept {
    ByteCount = 0;
    std::memset(Block, 0, sizeof Block);
  }

  // The marker byte after the data, zeros, the Trailer bytes, and the bit
  // length in the last eight bytes of the block, then the last compression;
  // a second block follows when the first has no room left. The block is
  // cleared afterwards. Inlined into each class's Finish, where the trailer's
  // size is known and the words it forms stay in registers.
  VEXO_ALWAYS_INLINE void PadAndCompress(std::uint8_t marker, bool bigEndianLength,
                                         std::span<const std::uint8_t> trailer = {});

  // The length the padding writes: the exact bit length. A construction of
  // this system's own whose stored digests were made with a narrower field
  // overrides it.
  virtual std::uint64_t LengthField() const noexcept { return ByteCount * 8; }

  // Bytes fed since Start. Counted in 64 bits, so the length field is the
  // exact bit length at every size the published algorithms define.
  std::uint64_t ByteCount = 0;
  std::uint8_t Block[BlockBytes] = {};

 private:
  // Writes Block from its 64-bit words, two words per store: WordOf(k) is
  // word k. The words go from registers straight into the block; a word
  // array formed in memory first is written a word at a time, and the
  // sixteen-byte loads that would read it back could not take their bytes
  // from those stores either.
  template <class TWordOf>
  void StorePairs(const TWordOf& wordOf) noexcept {
    using TPair = std::uint64_t __attribute__((vector_size(16)));
    for (std::size_t k = 0; k < BlockBytes / 8; k += 2) {
      const TPair pair = {wordOf(k), wordOf(k + 1)};
      std::memcpy(Block + 8 * k, &pair, sizeof pair);
    }
  }

  std::size_t Filled() const noexcept { return static_cast<std::size_t>(ByteCount % BlockBytes); }
};

template <std::int64_t BlockBytes>
void TBlockHash<BlockBytes>::Feed(const void* data, std::int64_t size) {
  if (size <= 0) return;
  auto* p = static_cast<const std::uint8_t*>(data);
  const auto filled = static_cast<std::int64_t>(Filled());
  ByteCount += static_cast<std::uint64_t>(size);
  if (filled > 0) {
    const std::int64_t room = BlockSize - filled;
    if (size < room) {
      std::memcpy(Block + filled, p, static_cast<std::size_t>(size));
      return;
    }
    std::memcpy(Block + filled, p, static_cast<std::size_t>(room));
    Transform(Block);
    p += room;
    size -= room;
  }
  // Whole blocks are compressed where they lie; only the rest is buffered.
  if (size >= BlockSize) {
    const auto blocks = static_cast<std::size_t>(size / BlockSize);
    TransformBlocks(p, blocks);
    p += blocks * BlockSize;
    size -= static_cast<std::int64_t>(blocks) * BlockSize;
  }
  if (size > 0) std::memcpy(Block, p, static_cast<std::size_t>(size));
}

// The last block is formed in 64-bit words: the buffered bytes, the marker,
// the trailer and the length are put together in registers, and the block is
// written sixteen bytes per store, the widest load a compression makes of it.
// Byte stores for the marker, a zero fill from an odd offset or narrower
// stores would leave the compression's loads spanning several stores, which
// the processor cannot forward: each such load waits until the stores have
// reached the cache.
template <std::int64_t BlockBytes>
void TBlockHash<BlockBytes>::PadAndCompress(std::uint8_t marker, bool bigEndianLength,
                                            std::span<const std::uint8_t> trailer) {
  static_assert(BlockBytes % 16 == 0, "the block is formed in pairs of 64-bit words");
  constexpr std::size_t lengthBytes = 8;
  constexpr std::size_t lastWord = BlockBytes / 8 - 1;
  const std::size_t tail = trailer.size() + lengthBytes;
  const std::size_t filled = Filled();
  // The words wholly of data, the word with the marker after the data, zeros.
  const std::size_t full = filled / 8, partial = filled % 8;
  const std::uint64_t below = partial > 0 ? LoadLE64(Block + 8 * full) & ((std::uint64_t{1} << (8 * partial)) - 1) : 0;
  const std::uint64_t markerWord = below | std::uint64_t{marker} << (8 * partial);
  const auto dataWord = [this, full, markerWord](std::size_t k) {
    return k < full ? LoadLE64(Block + 8 * k) : k == full ? markerWord : 0;
  };
  // The trailer's bytes and the length in the words at the block's end.
  const std::uint64_t bits = LengthField();
  const std::uint64_t length = bigEndianLength ? ByteSwap64(bits) : bits;
  const auto tailWord = [trailer, tail, length](std::size_t k) {
    std::uint64_t word = k == lastWord ? length : 0;
    for (std::size_t j = 0; j < trailer.size(); ++j) {
      const std::size_t at = BlockBytes - tail + j;
      if (at / 8 == k) word |= std::uint64_t{trailer[j]} << (8 * (at % 8));
    }
    return word;
  };
  if (filled + 1 > BlockBytes - tail) {
    StorePairs(dataWord);
    Transform(Block);
    StorePairs(tailWord);
  } else {
    StorePairs([&dataWord, &tailWord](std::size_t k) { return dataWord(k) | tailWord(k); });
  }
  Transform(Block);
  SecureZero(Block, sizeof Block);
}

}  // namespace vexo
