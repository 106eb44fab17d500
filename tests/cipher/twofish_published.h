// Twofish as published beside the class, which differs from it in its odd
// round keys only: the published vectors and the peer meet it.
#pragma once

#include "cipher_test_util.h"
#include "ciphers/twofish.h"

namespace vexo {
namespace {

inline const TCipherClass& Twofish() { return TCipher_Twofish::StaticClass(); }

// The class with the published Twofish's odd round keys (A + 2B) in its
// schedule: everything else of the class is checked with it against the
// published Twofish.
class PublishedTwofish : public TCipher_Twofish {
 public:
  void InitPublished(const Bytes& key) {
    const std::int32_t size = CheckKeySize(static_cast<std::int32_t>(key.size()));
    BuildSchedule(key.data(), size, TOddRoundKey::DoubleB);
    FinishSetup(nullptr);
  }
};

inline TRef<TCipher> Keyed(const Bytes& key, bool published = false, TCipherMode mode = cmECB) {
  TRef<TCipher> cipher;
  if (published) {
    auto* twofish = new PublishedTwofish;
    cipher.reset(twofish);
    twofish->InitPublished(key);
  } else {
    cipher = Twofish().Create();
    cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  }
  cipher->Mode = mode;
  return cipher;
}

// The key zero-padded to the next Twofish key length, as the class pads it.
inline Bytes Padded(Bytes key) {
  key.resize(key.size() <= 16 ? 16 : key.size() <= 24 ? 24 : 32, 0);
  return key;
}

}  // namespace
}  // namespace vexo
