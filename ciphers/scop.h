// TCipher_SCOP: the SCOP stream cipher in a 128-byte block frame. Encoding a
// block adds a key-stream word to each of its 32 little-endian words,
// decoding subtracts it. The key stream comes from a 384-word table that
// every block call changes, so the result of a block call depends on every
// block call since the key setup or the last Reset, and decoding must repeat
// the encoding's sequence of block calls exactly.
#pragma once

#include <cstdint>

#include "../cipher/cipher_frame.h"

namespace vexo {

// Words 0, 1 and 3 start the indices i and j and the carry s of every block
// call (only their low bytes are read of i, j); word 2 is unused; words
// 4..387 are the table A.
struct TSCOPState {
  std::uint32_t Words[388];
};

// The running state and its copy as it stood when the key setup ended.
struct TSCOPKey {
  TSCOPState Working;
  TSCOPState Saved;
};

class TCipher_SCOP : public TCipherFrame<TCipher_SCOP, TSCOPKey> {
 public:
  static const std::uint8_t KnownAnswerVector[32];
  static constexpr TCipherTraits Traits{.Name = "TCipher_SCOP",
                                        .BlockSize = 128,
                                        .KeySize = 48,
                                        .UserSize = sizeof(TSCOPKey),
                                        .KnownAnswer = KnownAnswerVector,
                                        .RunningState = true};

  using TCipherFrame::TCipherFrame;

  void EncodeBlock(void* block) override;
  void DecodeBlock(void* block) override;
  // Also saves the running state, the initial vector's block call included.
  void FinishSetup(const void* iv) override;
  // Returns the feedback register to the initial vector and the running
  // state to the one saved at the end of the key setup.
  void Reset() override;

 private:
  friend TCipherFrame;
  void SetupKey(const std::uint8_t* key, std::int32_t size);
  template <bool Encode>
  void CodeBlock(void* block) noexcept;
};

}  // namespace vexo
