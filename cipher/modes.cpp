// The modes of operation and the cipher's side of the coding protocol.
//
// Notation in the comments: BS the block size, F the feedback register, B the
// scratch block, E(X) and D(X) EncodeBlock and DecodeBlock in place. F is the
// only state the modes keep; it carries over from block to block and from
// call to call, so a run can be split over several calls.
#include <algorithm>
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/modes.h"
#include "protection/compiler.h"
#include "protection/support.h"

namespace vexo {

namespace {

// The modes work on groups of up to this many bytes on the stack, so that a
// cipher's multi-block hooks see several independent blocks per call.
constexpr std::int64_t GroupBytes = TCipher::MaxBlockSize;

// The chaining of one block, in whole 64-bit words where the block has them:
// Block := Plain xor F, then F := C xor F (DoubleFeedback) or F := C, where C
// is Block's ciphertext before the write. BS is the block size when it is
// known at compile time, 0 otherwise (then Size gives it).
template <std::int64_t BS>
VEXO_ALWAYS_INLINE void ChainBlock(std::uint8_t* block, const std::uint8_t* plain, std::uint8_t* f, std::int64_t size,
                                   bool doubleFeedback) noexcept {
  const std::int64_t n = BS != 0 ? BS : size;
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t c = LoadLE64(block + i), fw = LoadLE64(f + i);
    StoreLE64(block + i, LoadLE64(plain + i) ^ fw);
    StoreLE64(f + i, NextFeedback(fw, c, doubleFeedback));
  }
  for (; i < n; ++i) {
    const std::uint8_t c = block[i];
    block[i] = static_cast<std::uint8_t>(plain[i] ^ f[i]);
    f[i] = NextFeedback(f[i], c, doubleFeedback);
  }
}

// Decrypts Blocks whole blocks of Data in place with the chaining of cmCTS
// or cmCBC. Each group is decrypted in a stack copy by one DecodeBlocks call;
// the chaining then reads each ciphertext block from Data just before it
// overwrites it with the plaintext, and F stays in a local register.
template <std::int64_t BS>
void DecodeChained(TCipher& cipher, std::uint8_t* data, std::int64_t blocks, std::uint8_t* feedback,
                   bool doubleFeedback) {
  const std::int64_t blockSize = BS != 0 ? BS : cipher.BlockSize();
  const std::int64_t groupBlocks = GroupBytes / blockSize;
  alignas(16) std::uint8_t plain[GroupBytes];
  alignas(16) std::uint8_t f[TCipher::MaxBlockSize];
  std::memcpy(f, feedback, static_cast<std::size_t>(blockSize));
  while (blocks > 0) {
    const std::int64_t n = std::min(blocks, groupBlocks);
    std::memcpy(plain, data, static_cast<std::size_t>(n * blockSize));
    cipher.DecodeBlocks(plain, n);
    for (std::int64_t i = 0; i < n; ++i, data += blockSize)
      ChainBlock<BS>(data, plain + i * blockSize, f, blockSize, doubleFeedback);
    blocks -= n;
  }
  std::memcpy(feedback, f, static_cast<std::size_t>(blockSize));
}

// The same for blocks of W 64-bit words, decrypted in place. A first pass
// notes the F of each block (it needs only the ciphertext), so nothing is
// copied aside in bulk: every load here and in the cipher reads a store of
// its own width, which the processor forwards. The XOR of the last pass is
// kept scalar for the same reason (a vector load over two 8-byte stores is
// not forwarded).
template <int W>
VEXO_SCALAR_FUNCTION void DecodeChainedWords(TCipher& cipher, std::uint8_t* data, std::int64_t blocks,
                                          std::uint8_t* feedback, bool doubleFeedback) {
  constexpr std::int64_t groupBlocks = GroupBytes / (8 * W);
  std::uint64_t f[W], masks[GroupBytes / 8];
  for (int w = 0; w < W; ++w) f[w] = LoadLE64(feedback + 8 * w);
  while (blocks > 0) {
    const std::int64_t n = std::min(blocks, groupBlocks);
    for (std::int64_t i = 0; i < n; ++i)
      for (int w = 0; w < W; ++w) {
        const std::uint64_t c = LoadLE64(data + 8 * (i * W + w));
        masks[i * W + w] = f[w];
        f[w] = NextFeedback(f[w], c, doubleFeedback);
      }
    cipher.DecodeBlocks(data, n);
    VEXO_SCALAR_LOOP
    for (std::int64_t j = 0; j < n * W; ++j) StoreLE64(data + 8 * j, LoadLE64(data + 8 * j) ^ masks[j]);
    data += n * 8 * W;
    blocks -= n;
  }
  for (int w = 0; w < W; ++w) StoreLE64(feedback + 8 * w, f[w]);
}

void DecodeChainedAnySize(TCipher& cipher, std::uint8_t* data, std::int64_t blocks, std::uint8_t* feedback,
                          bool doubleFeedback) {
  switch (cipher.BlockSize()) {
    case 8: DecodeChainedWords<1>(cipher, data, blocks, feedback, doubleFeedback); break;
    case 16: DecodeChainedWords<2>(cipher, data, blocks, feedback, doubleFeedback); break;
    default: DecodeChained<0>(cipher, data, blocks, feedback, doubleFeedback); break;
  }
}

}  // namespace

void TCipher::CheckReady() const {
  if ((flags_ >> cfReady & 1) == 0) {
    const std::string name(ClassType().Name);
    throw ECipherException(ECipherException::NotInitialized,
                           Format("%s is not initialized call Init() or InitKey() before.", name.c_str()));
  }
}

// B := E(F), the key-stream block of every mode.
void TCipher::KeyStreamBlock() {
  std::memcpy(buffer_, feedback_, BlockBytes());
  EncodeBlock(buffer_);
}

// The partial last block of cmCTS and cmCBC, both directions: the tail is
// coded with the key stream and F absorbs the key-stream block.
void TCipher::CodeTail(const std::uint8_t* source, std::uint8_t* dest, std::int64_t n) {
  KeyStreamBlock();
  XORBuffers(source, buffer_, n, dest);
  XORBuffers(buffer_, feedback_, blockSize_, feedback_);
}

// The partial last block of the block MAC modes: F moves exactly as in
// CodeTail, but the tail's bytes themselves do not enter it.
void TCipher::MacTail() {
  KeyStreamBlock();
  XORBuffers(buffer_, feedback_, blockSize_, feedback_);
}

// Shift F left by one byte and append C.
void TCipher::ShiftFeedback(std::uint8_t c) noexcept {
  std::uint8_t* f = feedback_;
  std::memmove(f, f + 1, static_cast<std::size_t>(blockSize_ - 1));
  f[blockSize_ - 1] = c;
}

void TCipher::EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback, bool doubleFeedback) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(dest);
  auto* f = static_cast<std::uint8_t*>(feedback);
  for (std::int64_t i = 0; i < count; ++i, src += blockSize_, dst += blockSize_) {
    XORBuffers(src, f, blockSize_, dst);
    EncodeBlock(dst);
    if (doubleFeedback)
      XORBuffers(dst, f, blockSize_, f);
    else
      std::memcpy(f, dst, static_cast<std::size_t>(blockSize_));
  }
}

void TCipher::DecodeChain(void* data, std::int64_t count, void* feedback, bool doubleFeedback) {
  DecodeChainedAnySize(*this, static_cast<std::uint8_t*>(data), count, static_cast<std::uint8_t*>(feedback),
                       doubleFeedback);
}

// Whole blocks: C := E(P xor F); F := C xor F. Then the tail rule.
void TCipher::EncodeCTS(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size) {
  const std::int64_t whole = size / blockSize_ * blockSize_;
  EncodeChain(source, dest, size / blockSize_, feedback_, true);
  if (size > whole) CodeTail(source + whole, dest + whole, size - whole);
}

void TCipher::DecodeCTS(std::uint8_t* data, std::int64_t size) {
  // Plain block i is D(C_i) xor F_i with F_(i+1) = C_i xor F_i.
  const std::int64_t whole = size / blockSize_ * blockSize_;
  DecodeChain(data, size / blockSize_, feedback_, true);
  if (size > whole) CodeTail(data + whole, data + whole, size - whole);
}

// Whole blocks: C := E(P xor F); F := C, so F ends as the last ciphertext
// block of the call (unchanged without whole blocks). Then the tail rule.
void TCipher::EncodeCBC(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size) {
  const std::int64_t whole = size / blockSize_ * blockSize_;
  EncodeChain(source, dest, size / blockSize_, feedback_, false);
  if (size > whole) CodeTail(source + whole, dest + whole, size - whole);
}

void TCipher::DecodeCBC(std::uint8_t* data, std::int64_t size) {
  // Plain block i is D(C_i) xor C_(i-1), with F in place of C_(-1).
  const std::int64_t whole = size / blockSize_ * blockSize_;
  DecodeChain(data, size / blockSize_, feedback_, false);
  if (size > whole) CodeTail(data + whole, data + whole, size - whole);
}

void TCipher::EncodeCFB(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size) {
  for (std::int64_t i = 0; i < size; ++i) {
    KeyStreamBlock();
    const std::uint8_t c = source[i] ^ buffer_[0];
    dest[i] = c;
    ShiftFeedback(c);
  }
}

// The key-stream block of byte i is E of the BS ciphertext bytes before it
// (F's bytes first), so every byte's block is known from the ciphertext
// alone: a group of these overlapping windows goes through one EncodeBlocks
// call. Line holds F followed by the group's ciphertext; window j starts at
// line byte j. F and B end as the byte-at-a-time rule leaves them.
void TCipher::DecodeCFB(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size) {
  const std::int64_t bs = blockSize_;
  const std::int64_t groupBlocks = std::max<std::int64_t>(1, GroupBytes / bs);
  std::uint8_t line[MaxBlockSize + GroupBytes];
  alignas(16) std::uint8_t windows[GroupBytes];
  std::uint8_t* f = feedback_;
  for (std::int64_t done = 0; done < size;) {
    const std::int64_t n = std::min(size - done, groupBlocks);
    std::memcpy(line, f, static_cast<std::size_t>(bs));
    std::memcpy(line + bs, source + done, static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) std::memcpy(windows + j * bs, line + j, static_cast<std::size_t>(bs));
    EncodeBlocks(windows, n);
    std::memcpy(f, line + n, static_cast<std::size_t>(bs));
    for (std::int64_t j = 0; j < n; ++j) dest[done + j] = static_cast<std::uint8_t>(line[bs + j] ^ windows[j * bs]);
    std::memcpy(buffer_, windows + (n - 1) * bs, static_cast<std::size_t>(bs));
    done += n;
  }
}

void TCipher::CodeOFB(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size) {
  for (std::int64_t i = 0; i < size; ++i) {
    KeyStreamBlock();
    dest[i] = source[i] ^ buffer_[0];
    ShiftFeedback(buffer_[0]);
  }
}

void TCipher::CodeECB(std::uint8_t* data, std::int64_t size, bool encrypt) {
  const std::int64_t blocks = size / blockSize_;
  if (encrypt)
    EncodeBlocks(data, blocks);
  else
    DecodeBlocks(data, blocks);
  // A partial last block is coded with the key-stream block E(F), in both
  // directions alike. cmECB never changes F, so decryption from the same F
  // (every run starts from the initial vector) finds the same key stream and
  // restores the tail; F itself stays untouched, as the mode promises.
  const std::int64_t tail = size - blocks * blockSize_;
  if (tail > 0) {
    std::uint8_t* rest = data + blocks * blockSize_;
    KeyStreamBlock();
    XORBuffers(rest, buffer_, tail, rest);
  }
}

void TCipher::MacCTS(const std::uint8_t* source, std::int64_t size) {
  std::uint8_t* f = feedback_;
  std::uint8_t* b = buffer_;
  for (; size >= blockSize_; size -= blockSize_, source += blockSize_) {
    XORBuffers(source, f, blockSize_, b);
    EncodeBlock(b);
    XORBuffers(b, f, blockSize_, f);
  }
  if (size > 0) MacTail();
}

void TCipher::MacCBC(const std::uint8_t* source, std::int64_t size) {
  std::uint8_t* f = feedback_;
  std::uint8_t* b = buffer_;
  for (; size >= blockSize_; size -= blockSize_, source += blockSize_) {
    XORBuffers(source, f, blockSize_, b);
    EncodeBlock(b);
    std::memcpy(f, b, BlockBytes());
  }
  if (size > 0) MacTail();
}

void TCipher::MacCFB(const std::uint8_t* source, std::int64_t size) {
  for (std::int64_t i = 0; i < size; ++i) {
    KeyStreamBlock();
    ShiftFeedback(source[i] ^ buffer_[0]);
  }
}

void TCipher::EncodeData(const void* source, void* dest, std::int64_t size) {
  CheckReady();
  if (size <= 0 || blockSize_ <= 0) return;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(dest);
  switch (Mode) {
    case cmCTS: EncodeCTS(src, dst, size); break;
    case cmCBC: EncodeCBC(src, dst, size); break;
    case cmCFB: EncodeCFB(src, dst, size); break;
    case cmOFB: CodeOFB(src, dst, size); break;
    case cmECB:
      if (dst != src) std::memcpy(dst, src, static_cast<std::size_t>(size));
      CodeECB(dst, size, true);
      break;
    case cmCTSMAC: MacCTS(src, size); break;
    case cmCBCMAC: MacCBC(src, size); break;
    case cmCFBMAC: MacCFB(src, size); break;
    default: break;  // no such mode: nothing is coded
  }
}

void TCipher::DecodeData(const void* source, void* dest, std::int64_t size) {
  CheckReady();
  if (size <= 0 || blockSize_ <= 0) return;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(dest);
  // The whole-block decrypting modes work in place on Dest.
  const auto copyToDest = [&] {
    if (dst != src) std::memcpy(dst, src, static_cast<std::size_t>(size));
  };
  switch (Mode) {
    case cmCTS: copyToDest(); DecodeCTS(dst, size); break;
    case cmCBC: copyToDest(); DecodeCBC(dst, size); break;
    case cmCFB: DecodeCFB(src, dst, size); break;
    case cmOFB: CodeOFB(src, dst, size); break;
    case cmECB: copyToDest(); CodeECB(dst, size, false); break;
    case cmCTSMAC: MacCTS(src, size); break;
    case cmCBCMAC: MacCBC(src, size); break;
    case cmCFBMAC: MacCFB(src, size); break;
    default: break;
  }
}

namespace {

// F := F xor every one of Count whole blocks, a word at a time: the feedback
// that cmCTS decoding leaves after them.
template <class Word>
void XorBlocksInto(std::uint8_t* f, const std::uint8_t* blocks, std::int64_t count, std::int64_t blockSize) {
  constexpr std::int64_t W = sizeof(Word);
  Word sum[TCipher::MaxBlockSize / W];
  const std::int64_t words = blockSize / W;
  std::memcpy(sum, f, static_cast<std::size_t>(blockSize));
  for (std::int64_t b = 0; b < count; ++b, blocks += blockSize)
    for (std::int64_t w = 0; w < words; ++w) {
      Word x;
      std::memcpy(&x, blocks + w * W, W);
      sum[w] ^= x;
    }
  std::memcpy(f, sum, static_cast<std::size_t>(blockSize));
}

// The same for blocks of 8, 16 or 32 bytes: the blocks are summed as one run
// of 32-byte units in four independent words, which the compiler keeps in
// vector registers, and the units folded into one block at the end. Word K
// of the sum only ever meets words at the same place in a block, as 32 is a
// multiple of the block size.
void XorBlocksByUnits(std::uint8_t* f, const std::uint8_t* blocks, std::int64_t count, std::int64_t blockSize) {
  constexpr std::int64_t Unit = 32, Words = Unit / 8;
  const std::int64_t bytes = count * blockSize;
  std::uint64_t sum[Words] = {};
  std::int64_t at = 0;
  for (; at + Unit <= bytes; at += Unit)
    for (std::int64_t w = 0; w < Words; ++w) sum[w] ^= LoadLE64(blocks + at + 8 * w);
  for (; at < bytes; at += 8) sum[at % Unit / 8] ^= LoadLE64(blocks + at);
  const std::int64_t blockWords = blockSize / 8;
  for (std::int64_t w = 0; w < Words; ++w) {
    std::uint8_t* word = f + 8 * (w % blockWords);
    StoreLE64(word, LoadLE64(word) ^ sum[w]);
  }
}

void XorBlocks(std::uint8_t* f, const std::uint8_t* blocks, std::int64_t count, std::int64_t blockSize) {
  if (blockSize % 8 == 0 && 32 % blockSize == 0)
    XorBlocksByUnits(f, blocks, count, blockSize);
  else if (blockSize % 8 == 0)
    XorBlocksInto<std::uint64_t>(f, blocks, count, blockSize);
  else if (blockSize % 4 == 0)
    XorBlocksInto<std::uint32_t>(f, blocks, count, blockSize);
  else
    XorBlocksInto<std::uint8_t>(f, blocks, count, blockSize);
}

}  // namespace

// Shift N bytes into F from the right, as N calls of ShiftFeedback would.
void TCipher::ShiftIn(const std::uint8_t* bytes, std::int64_t n) noexcept {
  std::uint8_t* f = feedback_;
  if (n >= blockSize_) {
    std::memcpy(f, bytes + n - blockSize_, static_cast<std::size_t>(blockSize_));
    return;
  }
  std::memmove(f, f + n, static_cast<std::size_t>(blockSize_ - n));
  std::memcpy(f + blockSize_ - n, bytes, static_cast<std::size_t>(n));
}

// cmCFB decoding shifts the ciphertext into F; B is the key-stream block of
// the last byte, E(F) as F stood before that byte came in.
void TCipher::SkipCFB(const std::uint8_t* source, std::int64_t size) {
  ShiftIn(source, size - 1);
  KeyStreamBlock();
  ShiftFeedback(source[size - 1]);
}

// cmOFB feeds the key stream back: F and B follow from F alone.
void TCipher::SkipOFB(std::int64_t size) {
  for (std::int64_t i = 0; i < size; ++i) {
    KeyStreamBlock();
    ShiftFeedback(buffer_[0]);
  }
}

void TCipher::SkipDecodeData(const void* source, std::int64_t size) {
  CheckReady();
  if (size <= 0 || blockSize_ <= 0) return;
  const auto* src = static_cast<const std::uint8_t*>(source);
  const std::int64_t blocks = size / blockSize_;
  const bool tail = size > blocks * blockSize_;
  switch (Mode) {
    case cmCTS:
      XorBlocks(feedback_, src, blocks, blockSize_);
      if (tail) MacTail();
      break;
    case cmCBC:
      if (blocks > 0) std::memcpy(feedback_, src + (blocks - 1) * blockSize_, BlockBytes());
      if (tail) MacTail();
      break;
    case cmCFB: SkipCFB(src, size); break;
    case cmOFB: SkipOFB(size); break;
    case cmECB:
      if (tail) KeyStreamBlock();
      break;
    // The MAC modes write nothing: decoding is only the pass.
    case cmCTSMAC: MacCTS(src, size); break;
    case cmCBCMAC: MacCBC(src, size); break;
    case cmCFBMAC: MacCFB(src, size); break;
    default: break;
  }
}

void TCipher::ScrambleFeedback() noexcept {
  RandomizeBuffer(TimeSeed(), feedback_, blockSize_);
}

// At both ends of a run: actCalc keeps F (a MAC run accumulates in it),
// actErase replaces F by clock-dependent bytes so the result cannot be
// decrypted, and every other action returns F to the initial vector.
void TCipher::ResetForAction(TProcessAction action) {
  if (action == actCalc) return;
  if (action == actErase)
    ScrambleFeedback();
  else
    Reset();
}

void TCipher::BeginProcess(TProcessAction action) {
  CheckReady();
  ResetForAction(action);
  TProtection::BeginProcess(action);
}

void TCipher::EndProcess(TProcessAction action) {
  TProtection::EndProcess(action);
  ResetForAction(action);
}

void TCipher::ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) {
  // Decoding undoes a chain in reverse: this object first, then Next.
  if (action == actDecode) {
    if (Actions.Contains(action)) DecodeData(buffer, buffer, size);
    TProtection::ProcessChunk(buffer, size, action);
    return;
  }
  TProtection::ProcessChunk(buffer, size, action);
  if (Actions.Contains(action)) EncodeData(buffer, buffer, size);
}

}  // namespace vexo
