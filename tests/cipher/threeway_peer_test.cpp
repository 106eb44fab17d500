// 3-Way against Crypto++'s implementation of the same published algorithm.
#include "ciphers/threeway.h"

#include <crypto++/3way.h>
#include <gtest/gtest.h>

#include <random>

#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "threeway_routines.h"

namespace vexo {
namespace {

// Crypto++'s ThreeWay with the bytes of every word reversed is the same
// cipher. Ten blocks per key: decoding them in one call goes through the
// grouped path (a group of four twice and two side by side, or a group of
// eight and two in padded lanes), once with each routine.
TEST(ThreeWay, AgreesWithCryptoPPInBothDirections) {
  for (const auto& [name, routine] : BlockRoutines()) {
    SCOPED_TRACE(name);
    const TBlocksRoutine use(routine);
    testing::TPeerCases cases;
    cases.Keys = 1000;
    cases.Seed = 0x3A7A7u;
    cases.KeyLength = [](std::mt19937_64&) -> std::size_t { return 12; };
    cases.Blocks = [](std::mt19937_64&) -> std::size_t { return 10; };
    testing::TPeerMapping map;
    map.Key = SwapWords;
    map.Block = SwapWords;
    const testing::TPeerTally tally = testing::ExpectAgreesWithPeer<CryptoPP::ThreeWay>(ThreeWay(), map, cases);
    EXPECT_EQ(tally.EncodedBlocks, 10000);
    EXPECT_EQ(tally.DecodedBlocks, 10000);
  }
}

}  // namespace
}  // namespace vexo
