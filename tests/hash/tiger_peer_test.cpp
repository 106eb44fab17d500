// Tiger against Crypto++'s and rhash's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hash/tiger.h"
#include "hash_test_util.h"
#include "peers.h"

namespace vexo {
namespace {

using testing::DigestHex;

// Random lengths in random pieces against Crypto++ and rhash.
TEST(TigerTest, AgreesWithCryptoppAndRhash) {
  std::mt19937 random(1996);
  std::vector<std::uint8_t> data(10000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (int round = 0; round < 300; ++round) {
    // The first 130 rounds take each length from 0 to 129, and so meet the padding limits around
    // 56, 64, 120 and 128 bytes for certain; the later ones draw from 0 to 9999.
    const std::size_t length = round < 130 ? static_cast<std::size_t>(round) : random() % data.size();
    THash_Tiger ours;
    ours.Start();
    for (std::size_t done = 0; done < length;) {
      // A piece may be empty, which leaves done where it is and tests a Feed of no bytes; the
      // minimum keeps the last piece within the message.
      const std::size_t piece = std::min<std::size_t>(length - done, random() % 200);
      ours.Feed(data.data() + done, static_cast<std::int64_t>(piece));
      done += piece;
    }
    ours.Finish();
    const std::string digest = DigestHex(ours);
    ASSERT_EQ(digest, peers::CryptoppTiger(data.data(), length)) << "length " << length;
    ASSERT_EQ(digest, peers::RhashTiger(data.data(), length)) << "length " << length;
  }
}

}  // namespace
}  // namespace vexo
