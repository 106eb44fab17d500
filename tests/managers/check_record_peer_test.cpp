// The check record's keys pinned against OpenSSL's PBKDF2 and HMAC, so that
// records written by one version verify in the next.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <string_view>
#include <vector>

#include "managers/check_record.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Hex;

// The record's key derivation written out with OpenSSL: master =
// PBKDF2-HMAC-SHA1(passphrase, salt, count, 20 bytes); verifier =
// HMAC-SHA1(master, "vexo check record verifier"); MAC key =
// HMAC-SHA1(master, "vexo check record MAC key"). Records stay readable
// only while this holds.
std::vector<std::uint8_t> PeerHmac(const std::vector<std::uint8_t>& key, std::string_view data) {
  std::vector<std::uint8_t> mac(20);
  unsigned int size = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), mac.data(), &size);
  return mac;
}
std::vector<std::uint8_t> PeerMaster(const TCheckRecord& record, std::string_view passphrase) {
  std::vector<std::uint8_t> master(20);
  PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), record.Salt.data(),
                    static_cast<int>(record.Salt.size()), static_cast<int>(record.Iterations), EVP_sha1(), 20,
                    master.data());
  return master;
}

TEST(CheckKeysTest, VerifierAndMacAreTheDerivationWrittenOut) {
  const TCheckRecord record = NewCheckRecord("Blowfish", cmCFB, "Tiger", 1000);
  const TCheckKeys keys(record, "pass phrase");
  const std::vector<std::uint8_t> master = PeerMaster(record, "pass phrase");
  EXPECT_EQ(Hex(keys.Verifier().data(), 20), Hex(PeerHmac(master, "vexo check record verifier")));

  const std::vector<std::uint8_t> coded = testing::Pattern(10000);
  TCheckMac mac(keys, record);
  mac.Feed(coded.data(), static_cast<std::int64_t>(coded.size()));
  const TCheckValue value = mac.Finish();
  const std::vector<std::uint8_t> macKey = PeerHmac(master, "vexo check record MAC key");
  EXPECT_EQ(Hex(value.data(), 20),
            Hex(PeerHmac(macKey, record.ParametersText() + std::string(coded.begin(), coded.end()))));
}

}  // namespace
}  // namespace vexo
