#include "ciphers/safer.h"

#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "support/temp_dir.h"
#include "support/vector_file.h"

namespace vexo {
namespace {

// A SAFER object given a round count before its first key, as the count a
// new object starts from; Init keeps a count of 4 to 13.
template <class Class>
class WithRounds : public Class {
 public:
  explicit WithRounds(std::int32_t rounds) { this->rounds_ = rounds; }
};

using TMaker = TRef<TCipher> (*)(std::int32_t rounds);
template <class Class>
TRef<TCipher> Make(std::int32_t rounds) {
  return MakeRef<WithRounds<Class>>(rounds);
}
const std::map<std::string, TMaker> Makers = {
    {"TCipher_SAFER", Make<TCipher_SAFER>},           {"TCipher_SAFER_K40", Make<TCipher_SAFER_K40>},
    {"TCipher_SAFER_SK40", Make<TCipher_SAFER_SK40>}, {"TCipher_SAFER_K64", Make<TCipher_SAFER_K64>},
    {"TCipher_SAFER_SK64", Make<TCipher_SAFER_SK64>}, {"TCipher_SAFER_K128", Make<TCipher_SAFER_K128>},
    {"TCipher_SAFER_SK128", Make<TCipher_SAFER_SK128>},
};

using testing::Decoded;
using testing::Encoded;
using testing::Keyed;

TRef<TCipher> Keyed(TRef<TCipher> cipher, const Bytes& key) {
  cipher->Mode = cmECB;
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  return cipher;
}

const TCipherClass* const Family[] = {
    &TCipher_SAFER::StaticClass(),      &TCipher_SAFER_K40::StaticClass(),  &TCipher_SAFER_SK40::StaticClass(),
    &TCipher_SAFER_K64::StaticClass(),  &TCipher_SAFER_SK64::StaticClass(), &TCipher_SAFER_K128::StaticClass(),
    &TCipher_SAFER_SK128::StaticClass()};

TEST(Safer, EveryClassReproducesItsKnownAnswer) {
  const std::map<std::string_view, std::string> expected = {
      {"TCipher_SAFER", "003d4920736385aad9c20ade7e9ee9ab24d07434477e211d55f935289884a875"},
      {"TCipher_SAFER_K40", "05b41957265c1360a0829445d6a546d8735096804f6df7e5c81aef444cb45913"},
      {"TCipher_SAFER_SK40", "d903036d1838d1c189e838127f28fcc7c50bb7c4db21a43120088a77f7df26ff"},
      {"TCipher_SAFER_K64", "8cb232f00ec2dacb39082d5c93ffcef38f1fb72cc5c7a7e989be618b00e69f0e"},
      {"TCipher_SAFER_SK64", "dd9c1ad6290cee4fe54bc055bf220ebc194178cf94db2f396b1ea7ca4b5f77e0"},
      {"TCipher_SAFER_K128", "0ca970b9f31487d99e5e783174dfa8bb3d40a5d98c7c04b79c01da63ab2635bc"},
      {"TCipher_SAFER_SK128", "c8a670332938382b69ac61728fdc9fa49e6fc453d889ff4272097dcdd0ea7e28"},
  };
  for (const TCipherClass* cls : Family) {
    SCOPED_TRACE(cls->Name);
    testing::ExpectKnownAnswer(*cls, expected.at(cls->Name));
  }
}

TEST(Safer, ClassesHaveTheirContextsAndParents) {
  struct Row {
    const TCipherClass* cls;
    std::int32_t keySize;
    const TCipherClass* parent;
  };
  const Row rows[] = {
      {&TCipher_SAFER::StaticClass(), 16, &TCipher::StaticClass()},
      {&TCipher_SAFER_K40::StaticClass(), 5, &TCipher_SAFER::StaticClass()},
      {&TCipher_SAFER_SK40::StaticClass(), 5, &TCipher_SAFER_K40::StaticClass()},
      {&TCipher_SAFER_K64::StaticClass(), 8, &TCipher_SAFER::StaticClass()},
      {&TCipher_SAFER_SK64::StaticClass(), 8, &TCipher_SAFER_K64::StaticClass()},
      {&TCipher_SAFER_K128::StaticClass(), 16, &TCipher_SAFER::StaticClass()},
      {&TCipher_SAFER_SK128::StaticClass(), 16, &TCipher_SAFER_K128::StaticClass()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls->Name);
    EXPECT_EQ(row.cls->BlockSize, 8);
    EXPECT_EQ(row.cls->MaxKeySize(), row.keySize);
    EXPECT_EQ(row.cls->UserSize, 768);
    EXPECT_EQ(row.cls->Parent, row.parent);
    auto cipher = row.cls->Create();
    EXPECT_EQ(&cipher->ClassType(), row.cls);
    EXPECT_TRUE(IsObjectOf(cipher.get(), TCipher_SAFER::StaticClass()));
  }
}

struct EcbCase {
  const TCipherClass* cls;
  const char* key;
  const char* plain;
  const char* cipher;
};

TEST(Safer, ReproducesTheListedExamples) {
  const EcbCase cases[] = {
      {&TCipher_SAFER_K64::StaticClass(), "0000000000000000", "0102030405060708", "7d28038633b92eb4"},
      {&TCipher_SAFER_SK64::StaticClass(), "0102030405060708", "0102030405060708", "5fce9ba2058438c7"},
      {&TCipher_SAFER_K128::StaticClass(), "01020304050607080102030405060708", "0102030405060708",
       "cf5b32737b730b72"},
      // A key of at most 8 bytes drives both halves of the schedule.
      {&TCipher_SAFER_K128::StaticClass(), "0102030405060708", "0102030405060708", "cf5b32737b730b72"},
  };
  for (const EcbCase& c : cases) {
    SCOPED_TRACE(std::string(c.cls->Name) + " " + c.key);
    auto cipher = Keyed(*c.cls, FromHex(c.key));
    EXPECT_EQ(Encoded(*cipher, FromHex(c.plain)), c.cipher);
    EXPECT_EQ(Decoded(*cipher, FromHex(c.cipher)), c.plain);
  }
}

TEST(Safer, ReproducesThePublishedVectors) {
  for (const char* name : {"safer_k64.txt", "safer_k128.txt", "safer_sk64.txt", "safer_sk128.txt"}) {
    const testing::TVectorFile file = testing::ReadClassVectorFile(name);
    for (const auto& record : file.Vectors) {
      SCOPED_TRACE(std::string(name) + " line " + std::to_string(record.Line));
      auto cipher = Makers.at(file.Class)(std::stoi(record["Rounds"]));
      Keyed(cipher, FromHex(record["Key"]));
      EXPECT_EQ(static_cast<TCipher_SAFER&>(*cipher).Rounds(), std::stoi(record["Rounds"]));
      EXPECT_EQ(Encoded(*cipher, FromHex(record["Plain"])), record["Cipher"]);
      EXPECT_EQ(Decoded(*cipher, FromHex(record["Cipher"])), record["Plain"]);
    }
  }
}

// The first key setup fixes the round count; later ones only change the
// schedule. Out-of-range counts give way to the variant's own.
TEST(Safer, RoundsAreFixedByTheFirstKeySetup) {
  const Bytes longKey = testing::Pattern(16, 1), shortKey = testing::Pattern(5, 2);
  const Bytes plain = testing::Pattern(24, 3);

  auto base = Keyed(TCipher_SAFER::StaticClass(), longKey);
  auto& safer = static_cast<TCipher_SAFER&>(*base);
  EXPECT_EQ(safer.Rounds(), 10);
  EXPECT_EQ(safer.Variant(), svSK128);
  Keyed(base, shortKey);
  EXPECT_EQ(safer.Rounds(), 10);
  EXPECT_EQ(safer.Variant(), svSK40);
  EXPECT_EQ(Encoded(*base, plain), Encoded(*Keyed(Make<TCipher_SAFER_SK40>(10), shortKey), plain));

  auto fresh = Keyed(TCipher_SAFER::StaticClass(), shortKey);
  EXPECT_EQ(static_cast<TCipher_SAFER&>(*fresh).Rounds(), 5);
  EXPECT_EQ(Encoded(*fresh, plain), Encoded(*Keyed(TCipher_SAFER_SK40::StaticClass(), shortKey), plain));

  const struct {
    std::int32_t given, runs;
  } counts[] = {{0, 6}, {3, 6}, {4, 4}, {13, 13}, {14, 6}, {-1, 6}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.given);
    auto cipher = Keyed(Make<TCipher_SAFER_SK64>(c.given), testing::Pattern(8, 4));
    EXPECT_EQ(static_cast<TCipher_SAFER&>(*cipher).Rounds(), c.runs);
    const std::string coded = Encoded(*cipher, plain);
    EXPECT_EQ(Decoded(*cipher, FromHex(coded)), Hex(plain));
  }
}

// The base class takes the strengthened schedule of the key's length.
TEST(Safer, BaseClassChoosesTheScheduleByKeyLength) {
  const struct {
    std::size_t length;
    TSaferVariant variant;
  } cases[] = {{0, svSK40}, {5, svSK40}, {6, svSK64}, {8, svSK64}, {9, svSK128}, {16, svSK128}, {20, svSK128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto cipher = Keyed(TCipher_SAFER::StaticClass(), testing::Pattern(c.length, 9));
    EXPECT_EQ(static_cast<TCipher_SAFER&>(*cipher).Variant(), c.variant);
  }
}

// A short key is filled with zero bytes first; the 40-bit classes then
// compute their extension bytes from the five.
TEST(Safer, ShortKeysAreZeroFilledAndLongOnesCut) {
  const Bytes plain = testing::Pattern(8, 5);
  const Bytes key = testing::Pattern(20, 6);
  for (const TCipherClass* cls : Family) {
    SCOPED_TRACE(cls->Name);
    const auto size = static_cast<std::size_t>(cls->KeySize);
    testing::ExpectLongKeysAreCut(*cls, plain, key, size);
    testing::ExpectShortKeysCodeAsPadded(*cls, plain, key, {size - 2}, testing::ZeroPaddedTo(size));
  }
}

// Runs of several blocks exercise the grouped decoder as well as single blocks.
TEST(Safer, DecodesWhatItEncodesForEveryClass) {
  const Bytes plain = testing::Pattern(8 * 13, 7);
  for (const TCipherClass* cls : Family) {
    for (std::int32_t length = 0; length <= cls->KeySize; length += 3) {
      SCOPED_TRACE(std::string(cls->Name) + " key length " + std::to_string(length));
      for (TCipherMode mode : {cmECB, cmCTS, cmCBC}) {
        testing::ExpectDecodesWhatItEncodes(*cls, testing::Pattern(static_cast<std::size_t>(length), 8), mode, plain);
      }
    }
  }
}

// --- Crypto++'s SAFER_K and SAFER_SK as oracles -----------------------------

// The peer's key for one of ours: padded with zeros to 8 or 16 bytes; the
// 40-bit key extended to 8 bytes as the 40-bit schedule does.
Bytes PeerKey(const TCipherClass& cls, Bytes key) {
  if (&cls == &TCipher_SAFER_K40::StaticClass()) {
    key.resize(8, 0);
    key[5] = key[0] ^ key[2] ^ 0x81;
    key[6] = key[0] ^ key[3] ^ key[4] ^ 0x42;
    key[7] = key[1] ^ key[2] ^ key[4] ^ 0x24;
    return key;
  }
  key.resize(key.size() <= 8 ? 8 : 16, 0);
  return key;
}

// Crypto++'s SAFER at a round count, made from a key and its length as the
// oracle makes its peers.
template <class Safer, int Rounds>
struct SaferAtRounds {
  struct Encryption : Safer::Encryption {
    Encryption(const CryptoPP::byte* key, std::size_t size) : Safer::Encryption(key, size, Rounds) {}
  };
  struct Decryption : Safer::Decryption {
    Decryption(const CryptoPP::byte* key, std::size_t size) : Safer::Decryption(key, size, Rounds) {}
  };
};

// 10 000 random keys of MinKey to KeySize bytes, each with 1 to 20 random
// blocks coded both ways (through the groups of eight, the pairs and the odd
// block of the multi-block paths); ours runs Rounds rounds.
template <class Peer, int Rounds>
void AgreeWithPeer(const TCipherClass& cls, std::size_t minKey, std::uint64_t seed) {
  constexpr int Cases = 10000;
  testing::TPeerCases cases;
  cases.Keys = Cases;
  cases.Seed = seed;
  const auto keySize = static_cast<std::size_t>(cls.KeySize);
  cases.KeyLength = [=](std::mt19937_64& random) { return minKey + random() % (keySize - minKey + 1); };
  cases.Blocks = [](std::mt19937_64& random) -> std::size_t { return 1 + random() % 20; };
  cases.SameBlocksBothWays = true;
  cases.Check = [](TCipher& ours) {
    const std::int32_t rounds = static_cast<TCipher_SAFER&>(ours).Rounds();
    EXPECT_EQ(rounds, Rounds);
    return rounds == Rounds;
  };
  testing::TPeerMapping map;
  map.Key = [&cls](const Bytes& key) { return PeerKey(cls, key); };
  const testing::TPeerTally tally = testing::ExpectAgreesWithPeer<SaferAtRounds<Peer, Rounds>>(cls, map, cases);
  EXPECT_EQ(tally.EncodedRuns, Cases);
  EXPECT_EQ(tally.DecodedRuns, Cases);
}

TEST(SaferOracle, K40AgreesWithSaferKAtFiveRoundsOnTheExtendedKey) {
  AgreeWithPeer<CryptoPP::SAFER_K, 5>(TCipher_SAFER_K40::StaticClass(), 0, 40);
}
TEST(SaferOracle, K64AgreesWithSaferK) { AgreeWithPeer<CryptoPP::SAFER_K, 6>(TCipher_SAFER_K64::StaticClass(), 0, 64); }
TEST(SaferOracle, SK64AgreesWithSaferSKAtSixRounds) {
  AgreeWithPeer<CryptoPP::SAFER_SK, 6>(TCipher_SAFER_SK64::StaticClass(), 0, 164);
}
TEST(SaferOracle, K128AgreesWithSaferK) {
  AgreeWithPeer<CryptoPP::SAFER_K, 10>(TCipher_SAFER_K128::StaticClass(), 0, 128);
}
TEST(SaferOracle, SK128AgreesWithSaferSK) {
  AgreeWithPeer<CryptoPP::SAFER_SK, 10>(TCipher_SAFER_SK128::StaticClass(), 0, 228);
}
// Keys of 9 to 16 bytes: the strengthened 128-bit schedule, 10 rounds.
TEST(SaferOracle, BaseClassAgreesWithSaferSKAtTenRounds) {
  AgreeWithPeer<CryptoPP::SAFER_SK, 10>(TCipher_SAFER::StaticClass(), 9, 13);
}

// cmCBC over whole blocks is the published CBC with the initial vector as
// its IV, so the chained encryption (which keeps F in registers) meets the
// peer too; full-length random keys, 1 to 20 blocks.
template <class Peer, int Rounds>
void CbcAgreesWithPeer(const TCipherClass& cls, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  for (int n = 0; n < 500; ++n) {
    const Bytes key = testing::RandomBytes(random, static_cast<std::size_t>(cls.KeySize));
    const Bytes iv = testing::RandomBytes(random, 8);
    const Bytes plain = testing::RandomBytes(random, 8 * (1 + random() % 20));
    const Bytes peerKey = PeerKey(cls, key);
    typename SaferAtRounds<Peer, Rounds>::Encryption block(peerKey.data(), peerKey.size());
    Bytes theirs(plain.size());
    CryptoPP::CBC_Mode_ExternalCipher::Encryption(block, iv.data())
        .ProcessData(theirs.data(), plain.data(), plain.size());

    TRef<TCipher> ours = cls.Create();
    ours->Mode = cmCBC;
    ours->Init(key.data(), static_cast<std::int32_t>(key.size()), iv.data());
    Bytes coded = plain;
    ours->EncodeData(coded.data(), coded.data(), testing::SizeOf(coded));
    ASSERT_EQ(Hex(coded), Hex(theirs)) << cls.Name << ", key " << Hex(key);
  }
}

TEST(SaferOracle, CbcEncryptionAgreesWithThePeersCbc) {
  CbcAgreesWithPeer<CryptoPP::SAFER_K, 5>(TCipher_SAFER_K40::StaticClass(), 0xcbc40);
  CbcAgreesWithPeer<CryptoPP::SAFER_K, 6>(TCipher_SAFER_K64::StaticClass(), 0xcbc64);
  CbcAgreesWithPeer<CryptoPP::SAFER_SK, 6>(TCipher_SAFER_SK64::StaticClass(), 0xcbc164);
  CbcAgreesWithPeer<CryptoPP::SAFER_K, 10>(TCipher_SAFER_K128::StaticClass(), 0xcbc128);
  CbcAgreesWithPeer<CryptoPP::SAFER_SK, 10>(TCipher_SAFER_SK128::StaticClass(), 0xcbc228);
}

}  // namespace
}  // namespace vexo
