#include "cipher/cipher.h"

#include <algorithm>
#include <cstring>

#include "hash/hash.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

namespace vexo {

TRef<TCipher> TCipherClass::Create(std::string_view passphrase, TProtection* next) const {
  if (Factory == nullptr) return {};
  return TRef<TCipher>(Factory(passphrase, next));
}

const TCipherClass& TCipher::StaticClass() noexcept {
  static const TCipherClass info{{"TCipher", &TProtection::StaticClass()}, 0, 0, 0, TestPattern.data(), nullptr};
  return info;
}

TCipher::TCipher(const TCipherClass& cls, TProtection* next)
    : TProtection(next),
      keySize_(cls.KeySize),
      blockSize_(cls.BlockSize),
      userSize_(cls.UserSize),
      storage_(static_cast<std::size_t>(cls.UserSize) + 3 * static_cast<std::size_t>(cls.BlockSize)),
      userArea_(storage_.data()),
      buffer_(userArea_ + cls.UserSize),
      vector_(buffer_ + cls.BlockSize),
      feedback_(vector_ + cls.BlockSize),
      hashClass_(&DefaultHashClass()) {
  if (cls.BlockSize > MaxBlockSize)
    throw Exception(Format("%s has a block larger than %d bytes", std::string(cls.Name).c_str(), MaxBlockSize));
  TCipher::Wipe();
}

TCipher::~TCipher() { TCipher::Wipe(); }

void TCipher::Wipe() noexcept {
  SetStateFlag(cfReady, false);
  // Two passes of alternating bit patterns over everything that held key
  // material, then the resting state: all-ones vector and feedback (so that
  // FinishSetup encrypts an all-0xFF block), zero scratch and key schedule.
  WipeAreas(storage_.size(), UserBytes() + BlockBytes(), 2 * BlockBytes());
}

void TCipher::FinishSetup(const void* iv) {
  if (iv == nullptr)
    EncodeBlock(vector_);
  else
    std::memcpy(vector_, iv, BlockBytes());
  std::memcpy(feedback_, vector_, BlockBytes());
  SetStateFlag(cfReady, true);
}

void TCipher::EncodeBlock(void*) {}

void TCipher::DecodeBlock(void*) {}

void TCipher::EncodeBlocks(void* blocks, std::int64_t count) {
  auto* block = static_cast<std::uint8_t*>(blocks);
  for (std::int64_t i = 0; i < count; ++i, block += blockSize_) EncodeBlock(block);
}

void TCipher::DecodeBlocks(void* blocks, std::int64_t count) {
  auto* block = static_cast<std::uint8_t*>(blocks);
  for (std::int64_t i = 0; i < count; ++i, block += blockSize_) DecodeBlock(block);
}

void TCipher::Init(const void*, std::int32_t, const void*) {}

void TCipher::Reset() {
  // Buffer keeps the register's last state, so it is left alone when there is
  // nothing to return from.
  if (CompareBytes(vector_, feedback_, blockSize_) == 0) return;
  std::memcpy(buffer_, feedback_, BlockBytes());
  std::memcpy(feedback_, vector_, BlockBytes());
}

TRef<TCipher> TCipher::Clone() const {
  const TCipherClass& cls = ClassType();
  TRef<TCipher> copy = cls.Create();
  if (!copy) throw Exception(Format("%s cannot be copied", std::string(cls.Name).c_str()));
  copy->CopyState(*this);
  return copy;
}

void TCipher::CopyState(const TCipher& other) noexcept {
  Mode = other.Mode;
  Actions = other.Actions;
  hashClass_ = other.hashClass_;
  std::memcpy(userArea_, other.userArea_, UserBytes());
  std::memcpy(vector_, other.vector_, BlockBytes());
  CopyFeedback(other);
  flags_ = other.flags_;
}

void TCipher::CopyFeedback(const TCipher& other) noexcept {
  std::memcpy(feedback_, other.feedback_, BlockBytes());
  std::memcpy(buffer_, other.buffer_, BlockBytes());
}

THash* TCipher::HashObject() {
  if (!hashObject_) {
    if (hashClass_ == nullptr) hashClass_ = &DefaultHashClass();
    hashObject_ = hashClass_->Create(nullptr);
  }
  return hashObject_.get();
}

void TCipher::SetHashClass(const THashClass* cls) {
  if (cls == hashClass_) return;
  hashObject_.reset();
  // An abstract hash class has no instances to key with; it counts as none.
  hashClass_ = cls != nullptr && cls->Factory != nullptr ? cls : &DefaultHashClass();
}

void TCipher::InitKey(std::string_view passphrase, const void* iv) {
  THash* hash = HashObject();
  hash->Start();
  hash->Feed(passphrase.data(), static_cast<std::int64_t>(passphrase.size()));
  hash->Finish();
  const std::int32_t digestSize = hash->DigestSize();
  std::uint8_t* digest = hash->DigestBytes();
  Init(digest, std::min(digestSize, keySize_), iv);
  // The key has been taken; encrypting the digest in place (in the current
  // mode, like any data) leaves the hash object without it in the clear.
  EncodeData(digest, digest, digestSize);
  Reset();
}

}  // namespace vexo
