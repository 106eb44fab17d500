// TCipher: the base of every block cipher. It owns the working buffers (the
// initial vector, the feedback register, a scratch block and the cipher's own
// key-schedule area), sets keys up from raw bytes or from a passphrase through
// a hash, and turns the per-class block routines into the coding of data of
// any length in eight modes of operation (modes.cpp).
//
// A concrete cipher supplies its descriptor (block size, key size, size of its
// key-schedule area, known answer, factory) and overrides EncodeBlock,
// DecodeBlock and Init; everything else comes from here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../protection/compiler.h"

#include "../protection/errors.h"
#include "../protection/object.h"
#include "../protection/protection.h"
#include "../protection/secure_bytes.h"

namespace vexo {

enum TCipherMode : std::uint8_t {
  cmCTS = 0,     // block mode with double feedback; partial last block by key stream
  cmCBC = 1,     // cipher block chaining; partial last block by key stream
  cmCFB = 2,     // 8-bit cipher feedback
  cmOFB = 3,     // 8-bit output feedback
  cmECB = 4,     // electronic code book
  cmCTSMAC = 5,  // check value by the feedback rule of cmCTS; data unchanged
  cmCBCMAC = 6,  // check value by the feedback rule of cmCBC; data unchanged
  cmCFBMAC = 7,  // check value by the feedback rule of cmCFB; data unchanged
};

class TCipher;
class THash;
struct THashClass;

// The class-level answers of a cipher class: its context (block size, largest
// raw key, size of its key-schedule area), its known answer and a factory.
struct TCipherClass : TClassInfo {
  std::int32_t BlockSize = 0;
  std::int32_t KeySize = 0;
  std::int32_t UserSize = 0;
  const std::uint8_t* KnownAnswer = nullptr;  // 32 bytes
  // A new instance with a count of 0, keyed by the passphrase when it is not
  // empty; nullptr for the abstract base.
  TCipher* (*Factory)(std::string_view passphrase, TProtection* next) = nullptr;
  // The block routines keep a running state that every block call changes,
  // so a block's result depends on all block calls before it: no part of a
  // run can be coded apart from the rest.
  bool RunningState = false;

  std::int32_t MaxKeySize() const noexcept { return KeySize; }
  TRef<TCipher> Create(std::string_view passphrase = {}, TProtection* next = nullptr) const;
};

// Errors of the cipher framework, with the code of the condition.
class ECipherException : public Exception {
 public:
  static constexpr std::int32_t NotInitialized = 3;

  ECipherException(std::int32_t errorCode, const std::string& message) : Exception(message), ErrorCode(errorCode) {}

  std::int32_t ErrorCode;
};

class TCipher : public TProtection {
 public:
  // Bit numbers of Flags.
  static constexpr int cfReady = 1;
  // The largest block a cipher class may have; the modes keep a group of
  // blocks of up to this many bytes on the stack.
  static constexpr std::int32_t MaxBlockSize = 512;

  explicit TCipher(TProtection* next = nullptr) : TCipher(StaticClass(), next) {}
  ~TCipher() override;

  static const TCipherClass& StaticClass() noexcept;
  const TCipherClass& ClassType() const noexcept override { return StaticClass(); }

  // The mode of the next coding call; a value above 7 makes the coding calls
  // do nothing.
  TCipherMode Mode = cmCTS;

  std::int32_t BlockSize() const noexcept { return blockSize_; }
  std::int32_t KeySize() const noexcept { return keySize_; }
  std::int32_t UserSize() const noexcept { return userSize_; }
  std::int32_t MaxKeySize() const noexcept { return ClassType().MaxKeySize(); }
  const std::uint8_t* KnownAnswer() const noexcept { return ClassType().KnownAnswer; }

  // The working buffers, BlockSize bytes each, and the state flags.
  const std::uint8_t* Vector() const noexcept { return vector_; }
  const std::uint8_t* Feedback() const noexcept { return feedback_; }
  const std::uint8_t* Buffer() const noexcept { return buffer_; }
  // The key-schedule area, UserSize bytes, read-only from outside: after a
  // wipe it holds no byte of the key.
  const std::uint8_t* UserArea() const noexcept { return userArea_; }
  std::uint32_t Flags() const noexcept { return flags_; }

  // The hash of InitKey, created on first use; SetHashClass(nullptr) returns
  // to the default hash class.
  THash* HashObject();
  const THashClass* HashClass() const noexcept { return hashClass_; }
  void SetHashClass(const THashClass* cls);

  // Defined here so that the key setup, which sets and clears the ready
  // flag three times, inlines it.
  virtual void SetStateFlag(int flag, bool value) noexcept {
    const std::uint32_t bit = 1u << flag;
    flags_ = value ? flags_ | bit : flags_ & ~bit;
  }
  // Installs the initial vector: a copy of IV, or EncodeBlock of what Vector
  // holds when IV is none; then Feedback := Vector and the cipher is ready.
  virtual void FinishSetup(const void* iv);
  // Encrypts or decrypts BlockSize bytes in place; the base does nothing.
  virtual void EncodeBlock(void* block);
  virtual void DecodeBlock(void* block);
  // Encrypts or decrypts Count consecutive blocks in place, as Count calls of
  // EncodeBlock or DecodeBlock in order would. Ciphers override them to work
  // on several independent blocks at once (cmECB, and the decoding of cmCTS,
  // cmCBC and cmCFB, whose blocks are independent given the ciphertext).
  virtual void EncodeBlocks(void* blocks, std::int64_t count);
  virtual void DecodeBlocks(void* blocks, std::int64_t count);
  // Encrypts Count whole blocks from Source to Dest (which may be the same)
  // with the chaining of cmCTS (DoubleFeedback: C := E(P xor F), F := C xor F)
  // or of cmCBC (C := E(P xor F), F := C), as the loop of EncodeBlock calls
  // here does. Ciphers override it to keep F in registers from block to block.
  virtual void EncodeChain(const void* source, void* dest, std::int64_t count, void* feedback,
                           bool doubleFeedback);
  // Decrypts Count whole blocks of Data in place with the same chaining: the
  // plaintext is D(C) xor F, then F := C xor F (cmCTS) or F := C (cmCBC).
  // The base groups the blocks for DecodeBlocks; ciphers override it to keep
  // F and the ciphertext words in registers through the whole group.
  virtual void DecodeChain(void* data, std::int64_t count, void* feedback, bool doubleFeedback);
  // Key schedule from Size raw key bytes, then FinishSetup(IV). Every
  // override starts with CheckKeySize.
  virtual void Init(const void* key, std::int32_t size, const void* iv = nullptr);
  // Returns the feedback register to the initial vector.
  virtual void Reset();
  // Overwrites every buffer and the key schedule; the cipher is not ready
  // afterwards.
  virtual void Wipe() noexcept;

  // Keys the cipher with the first min(DigestSize, KeySize) bytes of the
  // hash of Passphrase; the digest is then encrypted in place so that the
  // hash object no longer holds the key in the clear.
  void InitKey(std::string_view passphrase, const void* iv = nullptr);

  // Code Size bytes from Source to Dest (which may be the same address) in the
  // current mode; the MAC modes only update the feedback register.
  void EncodeData(const void* source, void* dest, std::int64_t size);
  void DecodeData(const void* source, void* dest, std::int64_t size);
  // Leaves the feedback register and the scratch block exactly as
  // DecodeData(Source, ..., Size) would, without decoding: in cmCTS, cmCBC
  // and cmCFB that needs the ciphertext and at most one block encryption.
  void SkipDecodeData(const void* source, std::int64_t size);

  // A new object of the same class with this one's key state (CopyState):
  // key schedule, vector, feedback register, scratch block, flags, mode,
  // actions, key-setup hash class and what the class keeps beside them; no
  // Next. It codes as this object would from the same state, and wipes itself
  // when it is destroyed, as every cipher does.
  TRef<TCipher> Clone() const;

  void BeginProcess(TProcessAction action) override;
  void EndProcess(TProcessAction action) override;
  void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override;

  // Gives the feedback register and the scratch block the contents of
  // Other's, a cipher of the same block size.
  void CopyFeedback(const TCipher& other) noexcept;

 protected:
  // Decoding in cmCTS, cmCBC or cmCFB, by a cipher whose blocks are coded
  // independently of each other, and without a Next, runs in parallel.
  std::unique_ptr<TParallelRun> ParallelRun(TProcessAction action) override;

  // Concrete ciphers pass their own descriptor, whose context sizes the buffers.
  TCipher(const TCipherClass& cls, TProtection* next);

  // Makes this object, of Other's very class, a copy of Other's key state
  // (see Clone). The base copies its buffers, flags, mode, actions and hash
  // class; a class that keeps key state in members of its own copies those
  // after calling this.
  virtual void CopyState(const TCipher& other) noexcept;

  // Wipes the cipher and returns Size brought into 0..KeySize.
  std::int32_t CheckKeySize(std::int32_t size) noexcept {
    SetStateFlag(cfReady, false);
    Wipe();
    return std::clamp(size, 0, keySize_);
  }

  // Wipe and FinishSetup for a class whose area sizes are User and Block
  // bytes: the same passes over the same bytes, with fills and copies of
  // sizes known when the class is compiled.
  template <std::size_t User, std::size_t Block>
  void WipeSized() noexcept {
    SetStateFlag(cfReady, false);
    WipeAreas(User + 3 * Block, User + Block, 2 * Block);
  }
  template <std::size_t Block>
  void FinishSetupSized(const void* iv) {
    if (iv == nullptr)
      EncodeBlock(vector_);
    else
      std::memcpy(vector_, iv, Block);
    std::memcpy(feedback_, vector_, Block);
    SetStateFlag(cfReady, true);
  }

  std::uint8_t* UserArea() noexcept { return userArea_; }

 private:
  void CheckReady() const;
  std::size_t BlockBytes() const noexcept { return static_cast<std::size_t>(blockSize_); }
  std::size_t UserBytes() const noexcept { return static_cast<std::size_t>(userSize_); }
  // The wipe's passes over the four areas, which lie in one block: 0xAA,
  // then 0x55 over all Total bytes, then 0x00 over the key schedule and the
  // scratch block (the first Zeros bytes) and 0xFF over the vector and the
  // feedback register (the Ones bytes after them).
  VEXO_ALWAYS_INLINE void WipeAreas(std::size_t total, std::size_t zeros, std::size_t ones) noexcept {
    SecureFillSized(storage_.data(), total, 0xAA);
    SecureFillSized(storage_.data(), total, 0x55);
    SecureFillSized(userArea_, zeros, 0x00);
    SecureFillSized(vector_, ones, 0xFF);
  }
  void ScrambleFeedback() noexcept;
  void ResetForAction(TProcessAction action);

  // The modes (modes.cpp). Whole blocks first, then the tail of n < BS bytes.
  void KeyStreamBlock();
  void CodeTail(const std::uint8_t* source, std::uint8_t* dest, std::int64_t n);
  void MacTail();
  void ShiftFeedback(std::uint8_t c) noexcept;
  void EncodeCTS(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size);
  void DecodeCTS(std::uint8_t* data, std::int64_t size);
  void EncodeCBC(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size);
  void DecodeCBC(std::uint8_t* data, std::int64_t size);
  void EncodeCFB(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size);
  void DecodeCFB(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size);
  void CodeOFB(const std::uint8_t* source, std::uint8_t* dest, std::int64_t size);
  void CodeECB(std::uint8_t* data, std::int64_t size, bool encrypt);
  void MacCTS(const std::uint8_t* source, std::int64_t size);
  void MacCBC(const std::uint8_t* source, std::int64_t size);
  void MacCFB(const std::uint8_t* source, std::int64_t size);
  void ShiftIn(const std::uint8_t* bytes, std::int64_t n) noexcept;
  void SkipCFB(const std::uint8_t* source, std::int64_t size);
  void SkipOFB(std::int64_t size);

  std::int32_t keySize_;
  std::int32_t blockSize_;
  std::int32_t userSize_;
  // The key schedule, the scratch block, the vector and the feedback
  // register, in this order in one owned block: the schedule first, at the
  // alignment of new[], and the bytes each wipe pass writes in one piece.
  TSecureBytes storage_;
  std::uint8_t* userArea_;
  std::uint8_t* buffer_;
  std::uint8_t* vector_;
  std::uint8_t* feedback_;
  std::uint32_t flags_ = 0;
  TRef<THash> hashObject_;
  const THashClass* hashClass_;
};

// The factory of a cipher class: a new T with a count of 0, keyed when a
// passphrase is given. The key setup calls virtual routines, so it runs here,
// after construction, rather than in the base constructor.
template <class T>
TCipher* NewCipher(std::string_view passphrase, TProtection* next) {
  T* cipher = new T(next);
  if (!passphrase.empty()) {
    try {
      cipher->InitKey(passphrase);
    } catch (...) {
      delete cipher;
      throw;
    }
  }
  return cipher;
}

}  // namespace vexo
