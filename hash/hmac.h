// THMAC: the keyed-hash message authentication code of RFC 2104 over a hash
// class of the framework. The key is padded with zeros to one block of the
// class (a key longer than the block is hashed first); the inner hash
// absorbs the key XOR 0x36 and then the message, the outer hash the key XOR
// 0x5C and then the inner digest. The two padded key blocks are absorbed once,
// when the key is set: every message starts from copies of the states after
// them, so a short message costs two compressions, not four.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hash.h"
#include "../protection/secure_bytes.h"

namespace vexo {

class THMAC {
 public:
  // Keys an HMAC over Class. A class without a block size (Sapphire II, the
  // checksums), an abstract base, and a class whose digest is longer than
  // its block are refused with EProtection: HMAC is defined over iterated
  // block hashes.
  THMAC(const THashClass& cls, const void* key, std::size_t keySize);
  THMAC(const THashClass& cls, std::string_view key) : THMAC(cls, key.data(), key.size()) {}
  THMAC(const THMAC&) = delete;
  THMAC& operator=(const THMAC&) = delete;
  THMAC(THMAC&&) noexcept = default;
  THMAC& operator=(THMAC&&) noexcept = default;
  ~THMAC() = default;

  const THashClass& HashClass() const noexcept { return *class_; }
  // Bytes of a MAC: the class's digest size.
  std::int32_t MacSize() const noexcept { return class_->DigestSize; }

  // Begins a new message under the same key. A new object is started, and
  // so is one whose MAC has just been taken.
  void Start();
  // Absorbs Size bytes of the message; a size of 0 or less does nothing.
  // The MAC is that of the bytes fed since Start, however they were cut,
  // for every class whose digest does not depend on the cut (all but
  // THash_Square).
  void Feed(const void* data, std::int64_t size);
  void Feed(std::string_view data) { Feed(data.data(), static_cast<std::int64_t>(data.size())); }
  // Writes the MAC of the message (MacSize bytes) to Mac, which may be the
  // memory of the last Feed, and starts again.
  void Finish(std::uint8_t* mac);
  TSecureBytes Finish();

 private:
  const THashClass* class_;
  TRef<THash> inner_, outer_;            // the hashes of the message under way
  TRef<THash> innerKeyed_, outerKeyed_;  // the states after the padded key blocks
};

// HMAC(Key, Data) over Class in one call.
TSecureBytes Hmac(const THashClass& cls, std::string_view key, std::string_view data);

// True when the Size bytes at A and B are equal. Every byte is compared,
// whatever the first difference, so the time taken tells nothing of where a
// guessed MAC or verifier goes wrong.
bool EqualInConstantTime(const void* a, const void* b, std::size_t size) noexcept;

}  // namespace vexo
