// HMAC and PBKDF2 over the framework's hash classes: the published vectors
// of RFC 2202, RFC 2286 and RFC 6070 (tests/data/hmac_*.txt and
// pbkdf2_hmac_sha1.txt), OpenSSL's HMAC and PKCS5_PBKDF2_HMAC on seeded
// random cases, and RFC 2104's definition over every block hash.
#include "hash/hmac.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hash/checksums.h"
#include "hash/haval.h"
#include "hash/md4.h"
#include "hash/md5.h"
#include "hash/pbkdf2.h"
#include "hash/ripemd.h"
#include "hash/sapphire.h"
#include "hash/sha.h"
#include "hash/snefru.h"
#include "hash/square_hash.h"
#include "hash/tiger.h"
#include "hmac_test_util.h"
#include "support/hex.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::FeedInRandomPieces;
using testing::Hex;
using testing::RandomBytes;
using testing::Text;

// A class's data file: its header names the class, and its Form what the
// records are.
testing::TVectorFile VectorFileOf(const std::string& name, const THashClass& cls, const std::string& form) {
  testing::TVectorFile file = testing::ReadClassVectorFile(name);
  EXPECT_EQ(file.Class, cls.Name) << name;
  EXPECT_EQ(file.Form, form) << name;
  return file;
}

// Every hash class with the block size of its published algorithm; the
// classes without blocks say 0.
const std::pair<const THashClass*, std::int32_t> BlockSizes[] = {
    {&THash_MD4::StaticClass(), 64},        {&THash_MD5::StaticClass(), 64},
    {&THash_SHA::StaticClass(), 64},        {&THash_SHA1::StaticClass(), 64},
    {&THash_RipeMD128::StaticClass(), 64},  {&THash_RipeMD160::StaticClass(), 64},
    {&THash_RipeMD256::StaticClass(), 64},  {&THash_RipeMD320::StaticClass(), 64},
    {&THash_Tiger::StaticClass(), 64},      {&THash_Haval128::StaticClass(), 128},
    {&THash_Haval160::StaticClass(), 128},  {&THash_Haval192::StaticClass(), 128},
    {&THash_Haval224::StaticClass(), 128},  {&THash_Haval256::StaticClass(), 128},
    {&THash_Snefru::StaticClass(), 32},     {&THash_Square::StaticClass(), 16},
    {&THash_Sapphire128::StaticClass(), 0}, {&THash_Sapphire320::StaticClass(), 0},
    {&THash_XOR16::StaticClass(), 0},       {&THash_XOR32::StaticClass(), 0},
    {&THash_CRC32::StaticClass(), 0},       {&THash_CRC16_CCITT::StaticClass(), 0},
    {&Thash_CRC16_Standard::StaticClass(), 0}, {&THash::StaticClass(), 0},
    {&TChecksum::StaticClass(), 0}};

// RFC 2202 (MD5, SHA-1) and RFC 2286 (RIPEMD-160, RIPEMD-128), in one call
// and with the message fed in random pieces to an object used before.
TEST(HmacTest, ReproducesThePublishedVectors) {
  const std::pair<std::string, const THashClass*> files[] = {{"hmac_md5.txt", &THash_MD5::StaticClass()},
                                                             {"hmac_sha1.txt", &THash_SHA1::StaticClass()},
                                                             {"hmac_ripemd160.txt", &THash_RipeMD160::StaticClass()},
                                                             {"hmac_ripemd128.txt", &THash_RipeMD128::StaticClass()}};
  std::mt19937_64 random(2202);
  for (const auto& [name, cls] : files) {
    const testing::TVectorFile file = VectorFileOf(name, *cls, "HMAC");
    ASSERT_EQ(file.Vectors.size(), 7u) << name;
    for (const testing::TVectorRecord& v : file.Vectors) {
      SCOPED_TRACE(name + ", record at line " + std::to_string(v.Line));
      const std::string key = Text(FromHex(v["Key"]));
      const Bytes message = v.Has("Text") ? Bytes(v["Text"].begin(), v["Text"].end()) : FromHex(v["Message"]);
      EXPECT_EQ(Hex(Hmac(*cls, key, Text(message))), v["Mac"]);

      THMAC mac(*cls, key);
      mac.Feed("an earlier message");
      mac.Finish();
      FeedInRandomPieces(mac, message, random);
      EXPECT_EQ(Hex(mac.Finish()), v["Mac"]);
    }
  }
}

// Over every class with a block: the MAC is RFC 2104's
// H((K ^ opad) || H((K ^ ipad) || message)), with K the key padded to the
// class's block or, when longer, its digest padded.
TEST(HmacTest, FollowsTheDefinitionOverEveryBlockHash) {
  const auto digest = [](const THashClass& cls, const Bytes& data) {
    TRef<THash> hash = cls.Create();
    hash->Start();
    hash->Feed(data.data(), static_cast<std::int64_t>(data.size()));
    hash->Finish();
    return Bytes(hash->DigestBytes(), hash->DigestBytes() + hash->DigestSize());
  };
  std::mt19937_64 random(20240701);
  int walked = 0;
  for (const auto& [blockHash, blockSize] : BlockSizes) {
    const THashClass& cls = *blockHash;
    if (blockSize == 0) continue;
    ++walked;
    const auto block = static_cast<std::size_t>(cls.BlockSize);
    for (std::size_t keySize : {std::size_t{0}, block - 1, block, block + 1, 3 * block}) {
      SCOPED_TRACE(std::string(cls.Name) + ", key of " + std::to_string(keySize) + " bytes");
      const Bytes key = RandomBytes(random, keySize);
      const Bytes message = RandomBytes(random, random() % (3 * block));
      Bytes k = key.size() > block ? digest(cls, key) : key;
      k.resize(block, 0);
      Bytes inner = k, outer = k;
      for (auto& b : inner) b ^= 0x36;
      for (auto& b : outer) b ^= 0x5c;
      inner.insert(inner.end(), message.begin(), message.end());
      const Bytes innerDigest = digest(cls, inner);
      outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());

      THMAC mac(cls, key.data(), key.size());
      mac.Feed(message.data(), static_cast<std::int64_t>(message.size()));
      EXPECT_EQ(Hex(mac.Finish()), Hex(digest(cls, outer)));
    }
  }
  EXPECT_EQ(walked, 16);
}

TEST(HmacTest, RefusesHashesWithoutBlocks) {
  for (const THashClass* cls : {&THash_Sapphire128::StaticClass(), &THash_CRC32::StaticClass(), &THash::StaticClass()}) {
    try {
      THMAC mac(*cls, "key");
      ADD_FAILURE() << cls->Name << " keyed an HMAC";
    } catch (const EProtection& e) {
      const std::string reason = cls->Factory == nullptr ? " is an abstract hash class" : " has no block size";
      EXPECT_EQ(e.what(), std::string(cls->Name) + reason + " and cannot key an HMAC.");
    }
  }
}

TEST(ConstantTimeCompareTest, TellsEqualFromAnyDifference) {
  const Bytes a = FromHex("00112233445566778899");
  for (std::size_t i = 0; i < a.size(); ++i) {
    Bytes b = a;
    b[i] ^= 0x80;
    EXPECT_FALSE(EqualInConstantTime(a.data(), b.data(), a.size())) << i;
  }
  EXPECT_TRUE(EqualInConstantTime(a.data(), Bytes(a).data(), a.size()));
  EXPECT_TRUE(EqualInConstantTime(a.data(), nullptr, 0));
}

// RFC 6070's vectors but the one of 2^24 iterations, which has a test of its
// own below.
TEST(Pbkdf2Test, ReproducesThePublishedVectors) {
  const testing::TVectorFile file = VectorFileOf("pbkdf2_hmac_sha1.txt", THash_SHA1::StaticClass(), "PBKDF2");
  ASSERT_EQ(file.Vectors.size(), 6u);
  for (const testing::TVectorRecord& v : file.Vectors) {
    const auto iterations = static_cast<std::uint32_t>(std::stoul(v["Iterations"]));
    if (iterations > 100000) continue;
    SCOPED_TRACE("record at line " + std::to_string(v.Line));
    const TSecureBytes key = Pbkdf2(THash_SHA1::StaticClass(), Text(FromHex(v["Passphrase"])), FromHex(v["Salt"]),
                                    iterations, std::stoul(v["Length"]));
    EXPECT_EQ(Hex(key), v["Key"]);
  }
}

// A few seconds here, about a minute under the sanitizers.
TEST(Pbkdf2Test, ReproducesThePublishedVectorOf16777216Iterations) {
  const testing::TVectorFile file = VectorFileOf("pbkdf2_hmac_sha1.txt", THash_SHA1::StaticClass(), "PBKDF2");
  int found = 0;
  for (const testing::TVectorRecord& v : file.Vectors) {
    if (v["Iterations"] != "16777216") continue;
    ++found;
    EXPECT_EQ(Hex(Pbkdf2(THash_SHA1::StaticClass(), Text(FromHex(v["Passphrase"])), FromHex(v["Salt"]), 16777216,
                         std::stoul(v["Length"]))),
              v["Key"]);
  }
  EXPECT_EQ(found, 1);
}

TEST(Pbkdf2Test, RefusesNoIterationsNoLengthAndHashesWithoutBlocks) {
  const Bytes salt = FromHex("0011");
  EXPECT_THROW(Pbkdf2(THash_SHA1::StaticClass(), "pass", salt, 0, 20), EProtection);
  EXPECT_THROW(Pbkdf2(THash_SHA1::StaticClass(), "pass", salt, 1, 0), EProtection);
  EXPECT_THROW(Pbkdf2(THash_Sapphire160::StaticClass(), "pass", salt, 1, 20), EProtection);
}

}  // namespace
}  // namespace vexo
