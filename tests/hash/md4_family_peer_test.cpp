// SHA-1 against Crypto++'s.
#include <crypto++/sha.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hash/sha.h"
#include "hash_test_util.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;

// SHA-1 against Crypto++ on seeded random messages of 0 to 300 bytes, fed
// in two pieces at a random split, through each block routine.
TEST(MD4FamilyTest, Sha1AgreesWithCryptoPPOnRandomMessages) {
  std::mt19937_64 random(0x5a1c0de);
  for (TShaRoute route : testing::ShaRoutes()) {
    const testing::TShaRouteInUse use(route);
    for (int n = 0; n < 2000; ++n) {
      std::string message(random() % 301, '\0');
      for (char& c : message) c = static_cast<char>(random());
      const std::size_t split = random() % (message.size() + 1);
      TRef<THash> hash = THash_SHA1::StaticClass().Create();
      hash->Start();
      hash->Feed(message.data(), static_cast<std::int64_t>(split));
      hash->Feed(message.data() + split, static_cast<std::int64_t>(message.size() - split));
      hash->Finish();
      std::uint8_t theirs[CryptoPP::SHA1::DIGESTSIZE];
      CryptoPP::SHA1().CalculateDigest(theirs, reinterpret_cast<const CryptoPP::byte*>(message.data()),
                                       message.size());
      ASSERT_EQ(DigestHex(*hash), Hex(theirs, sizeof theirs)) << message.size() << " bytes, split at " << split;
    }
  }
}

}  // namespace
}  // namespace vexo
