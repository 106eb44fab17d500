// Twofish against Crypto++'s implementation of the same published algorithm.
#include "ciphers/twofish.h"

#include <crypto++/twofish.h>
#include <gtest/gtest.h>

#include <random>

#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "twofish_published.h"

namespace vexo {
namespace {

// Random keys of 0 to 32 bytes, zero-padded to 16, 24 or 32 bytes for the
// peer, and random groups of blocks; decrypting runs through the
// multi-block routine.
TEST(Twofish, PublishedScheduleAgreesWithCryptoPPInBothDirections) {
  testing::TPeerCases cases;
  cases.Keys = 2000;  // 10 000 blocks each way
  cases.Seed = 0x2F15;
  cases.KeyLength = [](std::mt19937_64& random) -> std::size_t { return random() % 33; };
  cases.Blocks = [](std::mt19937_64&) -> std::size_t { return 5; };
  cases.Ours = [](const Bytes& key) { return Keyed(key, true); };
  testing::TPeerMapping map;
  map.Key = Padded;
  testing::ExpectAgreesWithPeer<CryptoPP::Twofish>(Twofish(), map, cases);
}

}  // namespace
}  // namespace vexo
