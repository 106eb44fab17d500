#include "hash/hmac.h"

#include <cstring>
#include <string>

#include "protection/errors.h"

namespace vexo {

namespace {

constexpr std::uint8_t InnerPad = 0x36;
constexpr std::uint8_t OuterPad = 0x5C;

const THashClass& RequireBlockHash(const THashClass& cls) {
  const std::string name(cls.Name);
  if (cls.Factory == nullptr) throw EProtection(Format("%s is an abstract hash class and cannot key an HMAC.", name.c_str()));
  if (cls.BlockSize <= 0)
    throw EProtection(Format("%s has no block size and cannot key an HMAC.", name.c_str()));
  if (cls.DigestSize <= 0 || cls.DigestSize > cls.BlockSize)
    throw EProtection(Format("%s has a digest longer than its block and cannot key an HMAC.", name.c_str()));
  return cls;
}

// A new instance of Class that has absorbed one block: the key block XOR Pad.
TRef<THash> KeyedState(const THashClass& cls, const TSecureBytes& keyBlock, std::uint8_t pad) {
  TSecureBytes block(keyBlock.size());
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(keyBlock[i] ^ pad);
  TRef<THash> hash = cls.Create();
  hash->Start();
  hash->Feed(block.data(), static_cast<std::int64_t>(block.size()));
  return hash;
}

}  // namespace

THMAC::THMAC(const THashClass& cls, const void* key, std::size_t keySize) : class_(&RequireBlockHash(cls)) {
  const auto blockSize = static_cast<std::size_t>(cls.BlockSize);
  // The key as one block: as it is, or its digest when it is longer, then
  // zeros to the end of the block.
  TSecureBytes keyBlock(blockSize);
  if (keySize > blockSize) {
    TRef<THash> keyHash = cls.Create();
    keyHash->Start();
    keyHash->Feed(key, static_cast<std::int64_t>(keySize));
    keyHash->Finish();
    std::memcpy(keyBlock.data(), keyHash->DigestBytes(), static_cast<std::size_t>(cls.DigestSize));
  } else if (keySize > 0) {
    std::memcpy(keyBlock.data(), key, keySize);
  }
  innerKeyed_ = KeyedState(cls, keyBlock, InnerPad);
  outerKeyed_ = KeyedState(cls, keyBlock, OuterPad);
  inner_ = cls.Create();
  outer_ = cls.Create();
  Start();
}

void THMAC::Start() { inner_->AssignState(*innerKeyed_); }

void THMAC::Feed(const void* data, std::int64_t size) { inner_->Feed(data, size); }

void THMAC::Finish(std::uint8_t* mac) {
  inner_->Finish();
  outer_->AssignState(*outerKeyed_);
  outer_->Feed(inner_->DigestBytes(), MacSize());
  outer_->Finish();
  std::memcpy(mac, outer_->DigestBytes(), static_cast<std::size_t>(MacSize()));
  Start();
}

TSecureBytes THMAC::Finish() {
  TSecureBytes mac(static_cast<std::size_t>(MacSize()));
  Finish(mac.data());
  return mac;
}

TSecureBytes Hmac(const THashClass& cls, std::string_view key, std::string_view data) {
  THMAC mac(cls, key);
  mac.Feed(data);
  return mac.Finish();
}

bool EqualInConstantTime(const void* a, const void* b, std::size_t size) noexcept {
  const auto* x = static_cast<const std::uint8_t*>(a);
  const auto* y = static_cast<const std::uint8_t*>(b);
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference |= static_cast<std::uint8_t>(x[i] ^ y[i]);
  // The compiler may not turn the loop into one that stops at the first
  // difference when it cannot see what the result is compared with.
  __asm__ __volatile__("" : "+r"(difference));
  return difference == 0;
}

}  // namespace vexo
