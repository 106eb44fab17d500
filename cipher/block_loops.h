// TBlockLoops: the loops behind a cipher's multi-block and chained calls
// (TCipher::EncodeBlocks, DecodeBlocks, EncodeChain and DecodeChain), written
// once for every cipher. The cipher supplies its block routines on N blocks
// in lockstep and its group sizes; the loops walk the blocks group by group
// and carry the chaining of cmCTS and cmCBC in registers.
//
// Words, the cipher's side:
//   using Context = ...;   what the routines read (key schedule, rounds);
//                          passed by value, so a pointer or a reference
//   using Block = ...;     one block in registers: an unsigned word,
//                          TBlockWords<Word, W>, or a structure of the
//                          cipher's with ^; sizeof(Block) is the block size
//   static Block Load(const std::uint8_t* p);
//   static void Store(std::uint8_t* p, const Block& block);
//   template <int N> static void Encrypt(const Context&, Block (&)[N]);
//   template <int N> static void Decrypt(const Context&, Block (&)[N]);
//   static constexpr std::array EncodeGroups{...}, DecodeGroups{...};
//                          group sizes, largest first, the last one 1
// and, where it has a route of its own for some group sizes (vector
// registers on the blocks' bytes), for those sizes only:
//   template <int N, bool Decode> static void CodeBytes(const Context&, std::uint8_t* blocks);
//
// Only what a cipher calls is instantiated: a cipher without chained
// decoding of its own need not supply anything for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "../protection/compiler.h"
#include "modes.h"

namespace vexo {

// A block as W words of the cipher's choice, with the XOR the chaining needs.
template <class Word, int W>
struct TBlockWords {
  Word w[W];

  constexpr Word& operator[](int i) noexcept { return w[i]; }
  constexpr const Word& operator[](int i) const noexcept { return w[i]; }
  friend constexpr TBlockWords operator^(TBlockWords a, const TBlockWords& b) noexcept {
    for (int i = 0; i < W; ++i) a.w[i] ^= b.w[i];
    return a;
  }
};

// Words codes groups of N blocks in place by a route of its own.
template <class Words, int N, bool Decode>
concept CodesBytes = requires(const typename Words::Context& context, std::uint8_t* blocks) {
  Words::template CodeBytes<N, Decode>(context, blocks);
};

template <class Words>
struct TBlockLoops {
  using Context = typename Words::Context;
  using Block = typename Words::Block;
  static constexpr std::int64_t BlockSize = sizeof(Block);

  // N blocks in place, one direction. The group is one unit, the cipher's
  // routines inlined, so that its blocks stay in registers.
  template <int N, bool Decode>
  VEXO_FLATTEN static void CodeGroup(const Context& context, std::uint8_t* b) noexcept {
    if constexpr (CodesBytes<Words, N, Decode>) {
      Words::template CodeBytes<N, Decode>(context, b);
    } else {
      Block x[N];
      for (int i = 0; i < N; ++i) x[i] = Words::Load(b + BlockSize * i);
      if constexpr (Decode)
        Words::template Decrypt<N>(context, x);
      else
        Words::template Encrypt<N>(context, x);
      for (int i = 0; i < N; ++i) Words::Store(b + BlockSize * i, x[i]);
    }
  }

  static void EncodeBlock(Context context, void* block) noexcept {
    CodeGroup<1, false>(context, static_cast<std::uint8_t*>(block));
  }
  static void DecodeBlock(Context context, void* block) noexcept {
    CodeGroup<1, true>(context, static_cast<std::uint8_t*>(block));
  }

  // Count independent blocks in place: groups of the largest size while
  // they last, then of the next, down to single blocks.
  static void EncodeBlocks(Context context, void* blocks, std::int64_t count) noexcept {
    CodeGroups<false>(context, static_cast<std::uint8_t*>(blocks), count);
  }
  static void DecodeBlocks(Context context, void* blocks, std::int64_t count) noexcept {
    CodeGroups<true>(context, static_cast<std::uint8_t*>(blocks), count);
  }

  // The chained whole blocks of cmCTS and cmCBC (see TCipher::EncodeChain)
  // with F held as a Block: the chain from one block to the next never goes
  // through memory.
  VEXO_FLATTEN static void EncodeChain(Context context, const void* source, void* dest, std::int64_t count, void* feedback,
                          bool doubleFeedback) noexcept {
    const auto* s = static_cast<const std::uint8_t*>(source);
    auto* d = static_cast<std::uint8_t*>(dest);
    auto* fb = static_cast<std::uint8_t*>(feedback);
    Block f = Words::Load(fb);
    for (; count > 0; --count, s += BlockSize, d += BlockSize) {
      Block c[1] = {Words::Load(s) ^ f};
      Words::template Encrypt<1>(context, c);
      Words::Store(d, c[0]);
      f = NextFeedback(f, c[0], doubleFeedback);
    }
    Words::Store(fb, f);
  }

  // The chained decoding of cmCTS and cmCBC (see TCipher::DecodeChain) with
  // F held as a Block: each block's F follows from the ciphertext just
  // loaded, so the chain costs no pass over memory. For ciphers whose block
  // words are a byte permutation of the block, so that F can be applied to
  // the words.
  static void DecodeChain(Context context, void* data, std::int64_t count, void* feedback,
                          bool doubleFeedback) noexcept {
    auto* b = static_cast<std::uint8_t*>(data);
    auto* fb = static_cast<std::uint8_t*>(feedback);
    Block f = Words::Load(fb);
    if (doubleFeedback)
      DecodeChainGroups<true>(context, b, count, f);
    else
      DecodeChainGroups<false>(context, b, count, f);
    Words::Store(fb, f);
  }

 private:
  template <bool Decode>
  static constexpr auto Groups() noexcept {
    if constexpr (Decode)
      return Words::DecodeGroups;
    else
      return Words::EncodeGroups;
  }

  template <bool Decode, std::size_t I = 0>
  VEXO_ALWAYS_INLINE static void CodeGroups(const Context& context, std::uint8_t* b, std::int64_t count) noexcept {
    constexpr auto groups = Groups<Decode>();
    static_assert(groups.back() == 1, "the last group is a single block");
    constexpr int N = groups[I];
    for (; count >= N; count -= N, b += BlockSize * N) CodeGroup<N, Decode>(context, b);
    if constexpr (I + 1 < groups.size()) CodeGroups<Decode, I + 1>(context, b, count);
  }

  template <int N, bool DoubleFeedback>
  VEXO_FLATTEN static void DecodeChainGroup(const Context& context, std::uint8_t* b, Block& f) noexcept {
    Block x[N], masks[N];
    for (int i = 0; i < N; ++i) {
      x[i] = Words::Load(b + BlockSize * i);
      masks[i] = f;
      f = NextFeedback(f, x[i], DoubleFeedback);
    }
    Words::template Decrypt<N>(context, x);
    for (int i = 0; i < N; ++i) Words::Store(b + BlockSize * i, x[i] ^ masks[i]);
  }

  template <bool DoubleFeedback, std::size_t I = 0>
  VEXO_ALWAYS_INLINE static void DecodeChainGroups(const Context& context, std::uint8_t* b, std::int64_t count,
                                                   Block& f) noexcept {
    constexpr auto groups = Groups<true>();
    constexpr int N = groups[I];
    for (; count >= N; count -= N, b += BlockSize * N) DecodeChainGroup<N, DoubleFeedback>(context, b, f);
    if constexpr (I + 1 < groups.size()) DecodeChainGroups<DoubleFeedback, I + 1>(context, b, count, f);
  }
};

}  // namespace vexo
