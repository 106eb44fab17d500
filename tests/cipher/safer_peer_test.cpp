// The SAFER classes against Crypto++'s implementation of the same published algorithm.
#include "ciphers/safer.h"

#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <gtest/gtest.h>

#include <random>

#include "cipher_test_util.h"
#include "peer_oracle.h"

namespace vexo {
namespace {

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
