#include "hash/mac.h"

#include <cstring>

#include "hash/hash.h"
#include "protection/secure_bytes.h"
#include "protection/support.h"

namespace vexo {

const TClassInfo& TMAC::StaticClass() noexcept {
  static const TClassInfo info{"TMAC", &TProtection::StaticClass()};
  return info;
}

TMAC::TMAC(std::string keyText, TProtection* next) : TProtection(next), KeyText(std::move(keyText)) {}

TMAC::~TMAC() {
  SecureWipe(KeyText.data(), KeyText.size());
  KeyText.clear();
}

void TMAC::HashStarted(THash* hash) {
  if (KeyText.empty() || hash == nullptr) return;
  const std::int32_t size = hash->DigestSize();
  if (size <= 0) return;

  // The key digest comes from a second instance of the hash's class, chained
  // to this MAC's Next, so that Next codes it as it would any finished digest.
  TSecureBytes key(static_cast<std::size_t>(size));
  {
    TRef<THash> keyHash = hash->ClassType().Create(Next());
    if (!keyHash) return;
    keyHash->Start();
    keyHash->Feed(KeyText.data(), static_cast<std::int64_t>(KeyText.size()));
    keyHash->Finish();
    std::memcpy(key.data(), keyHash->DigestBytes(), key.size());
  }
  XORBuffers(hash->DigestBytes(), key.data(), size, hash->DigestBytes());
  SecureWipe(key.data(), key.size());
}

void TMAC::HashFinished(THash* hash) {
  if (hash == nullptr) return;
  if (TProtection* next = Next()) next->ProcessBuffer(hash->DigestBytes(), hash->DigestSize(), actOneWay);
}

}  // namespace vexo
