// The chaining rule of the block modes, shared by the modes (modes.cpp) and
// by the block loops of the concrete ciphers (block_loops.h), which keep the
// feedback register in words of their own.
#pragma once

namespace vexo {

// The feedback register after a block of ciphertext C under cmCTS (double
// feedback: F xor C) or cmCBC (C itself). Block is a word of the register or
// the whole block in words; anything with ^.
template <class Block>
inline Block NextFeedback(const Block& f, const Block& c, bool doubleFeedback) noexcept {
  return doubleFeedback ? static_cast<Block>(f ^ c) : c;
}

}  // namespace vexo
