// IDEA against Crypto++'s implementation of the same published algorithm.
#include "ciphers/idea.h"

#include <crypto++/idea.h>
#include <gtest/gtest.h>

#include "cipher_test_util.h"
#include "idea_special_cases.h"
#include "peer_oracle.h"

namespace vexo {
namespace {

const TCipherClass& Idea() { return TCipher_IDEA::StaticClass(); }

TEST(IDEA, AgreesWithThePeerOnRandomKeysAndBlocks) {
  testing::TPeerMapping map;
  map.Key = [](const Bytes& key) { return testing::ZeroPadded(key, 16); };
  testing::ExpectAgreesWithPeer<CryptoPP::IDEA>(Idea(), map, 10000, testing::IdeaSpecialKeys);
}

// Grouped decoding of the special words gives what the peer gives block by
// block.
TEST(IDEA, GroupedDecodingOfTheSpecialWordsAgreesWithThePeer) {
  const Bytes data = testing::IdeaSpecialWordBlocks();
  for (const Bytes& key : testing::IdeaSpecialKeys) {
    SCOPED_TRACE(Hex(key));
    Bytes grouped = data, theirs = data;
    testing::Keyed(Idea(), key)->DecodeBlocks(grouped.data(), 20);
    CryptoPP::IDEA::Decryption peer(key.data(), key.size());
    for (std::size_t at = 0; at < theirs.size(); at += 8) peer.ProcessBlock(theirs.data() + at);
    EXPECT_EQ(Hex(grouped), Hex(theirs));
  }
}

}  // namespace
}  // namespace vexo
