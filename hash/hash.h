// THash: the base of every hash and checksum. A hash is a protection object:
// in a coding run it either digests the data (actCalc) or codes the data in
// place with its digest function (the other actions). Its own interface is
// block-oriented: Start, Feed any number of times, Finish, then read the
// digest bytes, which are the object's own writable digest storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../protection/object.h"
#include "../protection/protection.h"

namespace vexo {

class THash;

// The class-level answers of a hash class, asked without an instance.
struct THashClass : TClassInfo {
  std::int32_t DigestSize = 0;                     // bytes; 0 for the abstract bases
  const std::uint8_t* KnownAnswer = nullptr;       // DigestSize bytes (THash itself: TestPattern)
  THash* (*Factory)(TProtection* next) = nullptr;  // new instance with count 0; nullptr for abstract bases
  // Bytes the compression takes in one step, the B of HMAC: the block of the
  // class's block machinery; 0 for hashes that absorb byte by byte (Sapphire
  // II, the checksums) and for the abstract bases.
  std::int32_t BlockSize = 0;

  // A new instance chained to Next, or none for an abstract base.
  TRef<THash> Create(TProtection* next = nullptr) const;

  // The digest of Data, computed by a temporary instance chained to Chain,
  // as text in the string format Format (1: the raw digest bytes).
  std::string StringDigest(std::string_view data, TProtection* chain = nullptr, std::int32_t format = -1) const;
};

// The factory of a concrete hash class's descriptor (hash_frame.h builds the
// descriptors).
template <class T>
THash* NewHash(TProtection* next) {
  return new T(next);
}

class THash : public TProtection {
 public:
  explicit THash(TProtection* next = nullptr);

  static const THashClass& StaticClass() noexcept;
  const THashClass& ClassType() const noexcept override { return StaticClass(); }

  // Resets the state to the class's initial values, then NotifyChain(true).
  virtual void Start();
  // Absorbs Size bytes; a size of 0 or less does nothing.
  virtual void Feed(const void* data, std::int64_t size);
  // Pads and compresses the last block into the digest storage, then
  // NotifyChain(false). The object is not restarted: a later Feed continues
  // from the finished state.
  virtual void Finish();
  // The object's own digest storage, DigestSize bytes, valid after Finish.
  virtual std::uint8_t* DigestBytes() noexcept;

  std::int32_t DigestSize() const noexcept { return ClassType().DigestSize; }
  const std::uint8_t* KnownAnswer() const noexcept { return ClassType().KnownAnswer; }

  // Tells the chained object that a digest starts or is finished: a MAC mixes
  // in its key or codes the digest; any other object codes the fresh digest
  // in place (actOneWay).
  void NotifyChain(bool starting);

  // Takes over the running state of Source, a hash of the same class, as it
  // stands between Start and Finish or after Finish: what is fed to this
  // object from now on gives what Source would give. A keyed hash starts its
  // messages from a copy of the state after its key block instead of
  // absorbing the key again. Another class is refused with EProtection.
  void AssignState(const THash& source);

  void BeginProcess(TProcessAction action) override;
  void EndProcess(TProcessAction action) override;
  void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override;

 protected:
  // Copies the digest state that this class adds to its base's, after the
  // base's own; Source is of this very class. Every class that adds state
  // overrides it.
  virtual void CopyState(const THash& source);

 private:
  void ReplaceByDigests(std::uint8_t* data, std::int64_t size);
  void XorWithKeyStream(std::uint8_t* data, std::int64_t size);
};

}  // namespace vexo
