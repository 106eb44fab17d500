// TMAC turns the hash standing in front of it into a keyed hash. A hash whose
// Next is a MAC tells it when a digest starts and when it is finished: at the
// start the MAC mixes the digest of its key text into the hash's initial
// state, at the finish it lets its own chain code the digest in place.
#pragma once

#include <string>

#include "../protection/protection.h"

namespace vexo {

class THash;

class TMAC : public TProtection {
 public:
  explicit TMAC(std::string keyText = {}, TProtection* next = nullptr);
  ~TMAC() override;

  static const TClassInfo& StaticClass() noexcept;
  const TClassInfo& ClassType() const noexcept override { return StaticClass(); }

  // Mixes the key into the just-reset state of Hash; an empty key adds none.
  virtual void HashStarted(THash* hash);
  // Codes the finished digest of Hash with this MAC's Next, if there is one.
  virtual void HashFinished(THash* hash);

  // The MAC key; overwritten three times when the MAC is destroyed.
  std::string KeyText;
};

}  // namespace vexo
