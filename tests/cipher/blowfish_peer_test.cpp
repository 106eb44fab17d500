// Blowfish against Crypto++'s implementation of the same published algorithm.
#include "ciphers/blowfish.h"

#include <crypto++/blowfish.h>
#include <crypto++/modes.h>
#include <gtest/gtest.h>

#include <random>

#include "blowfish_routines.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"

namespace vexo {
namespace {

// Random keys of 4 to 56 bytes (the peer's range) and random runs of 1 to 20
// blocks in cmECB, both directions, through the multi-block routines.
TEST_P(BlowfishRoutines, AgreesWithCryptoPPInBothDirections) {
  testing::TPeerCases cases;
  cases.Keys = 1000;  // about 10 000 blocks each way
  cases.Seed = 0xb10f;
  cases.KeyLength = [](std::mt19937_64& random) -> std::size_t { return 4 + random() % 53; };
  testing::TPeerMapping map;
  map.Key = testing::Same;
  testing::ExpectAgreesWithPeer<CryptoPP::Blowfish>(Blowfish(), map, cases);
}

// cmCBC over whole blocks is the published CBC with the initial vector as
// its IV, so the chained routines of both directions meet the peer too.
TEST_P(BlowfishRoutines, CbcAgreesWithCryptoPPInBothDirections) {
  std::mt19937_64 random(0xb10fcbc);
  for (int n = 0; n < 500; ++n) {
    const Bytes key = testing::RandomBytes(random, 4 + random() % 53);
    const Bytes iv = testing::RandomBytes(random, 8);
    const Bytes plain = testing::RandomBytes(random, 8 * (1 + random() % 20));
    Bytes theirs(plain.size()), restored(plain.size());
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption(key.data(), key.size(), iv.data())
        .ProcessData(theirs.data(), plain.data(), plain.size());
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption(key.data(), key.size(), iv.data())
        .ProcessData(restored.data(), theirs.data(), theirs.size());
    ASSERT_EQ(restored, plain);

    TRef<TCipher> ours = Blowfish().Create();
    ours->Mode = cmCBC;
    ours->Init(key.data(), static_cast<std::int32_t>(key.size()), iv.data());
    Bytes coded = plain;
    ours->EncodeData(coded.data(), coded.data(), testing::SizeOf(coded));
    ASSERT_EQ(Hex(coded), Hex(theirs)) << "key " << Hex(key);
    ours->Reset();
    ours->DecodeData(coded.data(), coded.data(), testing::SizeOf(coded));
    ASSERT_EQ(Hex(coded), Hex(plain)) << "key " << Hex(key);
  }
}

}  // namespace
}  // namespace vexo
