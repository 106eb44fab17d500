// What the HMAC tests share: texts and random bytes, and a MAC fed in
// random pieces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "hash/hmac.h"
#include "protection/secure_bytes.h"
#include "support/hex.h"

namespace vexo::testing {

inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline std::string Hex(const TSecureBytes& bytes) { return Hex(bytes.data(), static_cast<std::int64_t>(bytes.size())); }

inline Bytes RandomBytes(std::mt19937_64& random, std::size_t size) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Feeds Data in random pieces, sizes of 0 and below among them.
inline void FeedInRandomPieces(THMAC& mac, const Bytes& data, std::mt19937_64& random) {
  std::uniform_int_distribution<std::int64_t> sizes(-1, 150);
  for (std::size_t at = 0; at < data.size();) {
    const std::int64_t n = std::min<std::int64_t>(sizes(random), static_cast<std::int64_t>(data.size() - at));
    mac.Feed(data.data() + at, n);
    if (n > 0) at += static_cast<std::size_t>(n);
  }
}

}  // namespace vexo::testing
