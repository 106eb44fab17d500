// Helpers of the hash tests: digests as lower-case hexadecimal text, and the
// test pattern as the message of the known answers.
#pragma once

#include <vector>

#include "hash/sha.h"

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

// The routes of SHA and SHA-1, portable and with the SHA instructions where
// the processor has them.
inline std::vector<TShaRoute> ShaRoutes() {
  std::vector<TShaRoute> routes = {TShaRoute::Portable};
  if (ProcessorHasShaInstructions()) routes.push_back(TShaRoute::Instructions);
  return routes;
}

// Installs a route for the life of the object.
class TShaRouteInUse {
 public:
  explicit TShaRouteInUse(TShaRoute route) : saved_(ShaRoute) { UseShaRoute(route); }
  ~TShaRouteInUse() { UseShaRoute(saved_); }
  TShaRouteInUse(const TShaRouteInUse&) = delete;
  TShaRouteInUse& operator=(const TShaRouteInUse&) = delete;

 private:
  TShaRoute saved_;
};

}  // namespace vexo::testing
