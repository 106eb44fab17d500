// HMAC and PBKDF2 against OpenSSL's HMAC and PKCS5_PBKDF2_HMAC on seeded
// random cases.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>

#include "hash/hmac.h"
#include "hash/md5.h"
#include "hash/pbkdf2.h"
#include "hash/ripemd.h"
#include "hash/sha.h"
#include "hmac_test_util.h"
#include "support/hex.h"

namespace vexo {
namespace {

using testing::Bytes;
using testing::FeedInRandomPieces;
using testing::Hex;
using testing::RandomBytes;
using testing::Text;

// OpenSSL's HMAC on seeded random keys (empty, shorter and longer than the
// block) and messages, fed in random pieces, several messages per key.
TEST(HmacTest, AgreesWithOpenSSLOnRandomCases) {
  const std::pair<const THashClass*, const char*> classes[] = {
      {&THash_MD5::StaticClass(), "MD5"}, {&THash_SHA1::StaticClass(), "SHA1"}, {&THash_RipeMD160::StaticClass(), "RIPEMD160"}};
  std::mt19937_64 random(2104);
  for (const auto& [cls, name] : classes) {
    const EVP_MD* md = EVP_get_digestbyname(name);
    ASSERT_NE(md, nullptr) << name;
    for (int n = 0; n < 300; ++n) {
      const Bytes key = RandomBytes(random, random() % 150);
      THMAC mac(*cls, key.data(), key.size());
      for (int m = 0; m < 3; ++m) {
        const Bytes message = RandomBytes(random, random() % 700);
        unsigned char theirs[EVP_MAX_MD_SIZE];
        unsigned int theirSize = 0;
        ASSERT_NE(HMAC(md, key.data(), static_cast<int>(key.size()), message.data(), message.size(), theirs, &theirSize),
                  nullptr);
        FeedInRandomPieces(mac, message, random);
        ASSERT_EQ(Hex(mac.Finish()), Hex(theirs, theirSize))
            << name << ": key of " << key.size() << " bytes, message of " << message.size();
      }
    }
  }
}

// OpenSSL's PKCS5_PBKDF2_HMAC on seeded random passphrases, salts, counts
// and lengths (one block, a part of one, several and a partial last one).
TEST(Pbkdf2Test, AgreesWithOpenSSLOnRandomCases) {
  const std::pair<const THashClass*, const char*> classes[] = {{&THash_SHA1::StaticClass(), "SHA1"},
                                                               {&THash_RipeMD160::StaticClass(), "RIPEMD160"}};
  std::mt19937_64 random(8018);
  for (const auto& [cls, name] : classes) {
    const EVP_MD* md = EVP_get_digestbyname(name);
    ASSERT_NE(md, nullptr) << name;
    for (int n = 0; n < 150; ++n) {
      const Bytes passphrase = RandomBytes(random, random() % 100);
      const Bytes salt = RandomBytes(random, random() % 40);
      const auto iterations = static_cast<std::uint32_t>(1 + random() % 60);
      const std::size_t length = 1 + random() % 90;
      Bytes theirs(length);
      ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(passphrase.data()), static_cast<int>(passphrase.size()),
                                  salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations), md,
                                  static_cast<int>(length), theirs.data()),
                1);
      EXPECT_EQ(Hex(Pbkdf2(*cls, Text(passphrase), salt, iterations, length)), Hex(theirs))
          << name << ": " << iterations << " iterations, " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace vexo
