// Helpers of the hash tests: digests as lower-case hexadecimal text, and the
// test pattern as the message of the known answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hash/hash.h"
#include "protection/support.h"
#include "support/hex.h"

namespace vexo::testing {

// TestPattern as text, for the digests of the known answers.
inline std::string PatternText() {
  return std::string(reinterpret_cast<const char*>(TestPattern.data()), TestPattern.size());
}

inline std::string DigestHex(THash& hash) { return Hex(hash.DigestBytes(), hash.DigestSize()); }

// Start, one Feed of Message, Finish; the digest in hexadecimal.
inline std::string HexDigestOf(const THashClass& cls, std::string_view message) {
  TRef<THash> hash = cls.Create();
  hash->Start();
  hash->Feed(message.data(), static_cast<std::int64_t>(message.size()));
  hash->Finish();
  return DigestHex(*hash);
}

}  // namespace vexo::testing
