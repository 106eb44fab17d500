// Helpers of the hash tests: digests as lower-case hexadecimal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hash/hash.h"

namespace vexo::testing {

inline std::string Hex(const std::uint8_t* bytes, std::int64_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::int64_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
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
