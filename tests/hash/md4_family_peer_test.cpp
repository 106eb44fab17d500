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

// The SHA and SHA-1 block routines, portable and with the SHA instructions
// where the processor has them.
struct TShaRoutines {
  TSha1BlocksProc Sha1, Sha0;
};
std::vector<TShaRoutines> ShaRoutines() {
  std::vector<TShaRoutines> routines = {{&Sha1BlocksPortable, &Sha0BlocksPortable}};
  if (ProcessorHasShaInstructions()) routines.push_back({&Sha1BlocksWithShaInstructions, &Sha0BlocksWithShaInstructions});
  return routines;
}

// SHA-1 against Crypto++ on seeded random messages of 0 to 300 bytes, fed
// in two pieces at a random split, through each block routine.
TEST(MD4FamilyTest, Sha1AgreesWithCryptoPPOnRandomMessages) {
  const TShaRoutines saved = {Sha1Blocks, Sha0Blocks};
  std::mt19937_64 random(0x5a1c0de);
  for (const TShaRoutines& routines : ShaRoutines()) {
    Sha1Blocks = routines.Sha1;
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
  Sha1Blocks = saved.Sha1;
  Sha0Blocks = saved.Sha0;
}

}  // namespace
}  // namespace vexo
