#include "ciphers/gost.h"

#include <crypto++/gost.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& Gost() { return TCipher_Gost::StaticClass(); }

std::string EcbOf(const Bytes& key, const Bytes& block) { return testing::EcbOf(Gost(), key, block); }

TEST(Gost, ReproducesThePublishedVectorsInBothDirections) { testing::ExpectReproducesVectorFile(Gost(), "gost.txt"); }

TEST(Gost, AnEmptyKeyIsTheAllZeroKey) {
  EXPECT_EQ(EcbOf({}, Bytes(8)), "c9fdc2a6e20b6112");
  EXPECT_EQ(EcbOf(Bytes(32), Bytes(8)), "c9fdc2a6e20b6112");
}

TEST(Gost, ReproducesTheKnownAnswer) {
  testing::ExpectKnownAnswer(Gost(), "b303a03fb57b914d97512440bdcf251534059cf8ab10869ff2804784479b1ad1");
}

TEST(Gost, ShortKeysAreZeroPaddedAndLongOnesCut) {
  const Bytes plain = FromHex("0123456789abcdef");
  const Bytes key = testing::Pattern(40, 9);
  testing::ExpectShortKeysCodeAsPadded(Gost(), plain, key, {1, 7, 12, 31}, testing::ZeroPaddedTo(32));
  testing::ExpectLongKeysAreCut(Gost(), plain, key, 32);
  EXPECT_NE(EcbOf(key, plain), EcbOf(testing::Prefix(key, 31), plain));
}

// Random keys of 0 to 32 bytes (zero-padded for the peer) and random groups
// of blocks; the decrypting side runs through the multi-block routine.
TEST(Gost, AgreesWithCryptoPPInBothDirections) {
  testing::TPeerCases cases;
  cases.Keys = 2000;  // 10 000 blocks each way
  cases.Seed = 0x6057;
  cases.KeyLength = [](std::mt19937_64& random) -> std::size_t { return random() % 33; };
  cases.Blocks = [](std::mt19937_64&) -> std::size_t { return 5; };
  testing::TPeerMapping map;
  map.Key = testing::ZeroPaddedTo(32);
  testing::ExpectAgreesWithPeer<CryptoPP::GOST>(Gost(), map, cases);
}

// cmCTS and cmCBC encrypt whole blocks through the chained routine; it must
// match the rule applied block by block with single-block encryptions.
TEST(Gost, ChainedBlocksFollowTheBlockByBlockRule) { testing::ExpectChainedBlocksFollowTheBlockRule(Gost(), 32, 10); }

TEST(Gost, HasTheContextOfItsClass) {
  testing::ExpectContext(Gost(), {"TCipher_Gost", 8, 32, 32});
  EXPECT_TRUE(Gost().InheritsFrom(TCipher::StaticClass()));
}

}  // namespace
}  // namespace vexo
