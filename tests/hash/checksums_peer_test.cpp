// CRC-32 against zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "hash/checksums.h"
#include "hash_test_util.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;

// CRC-32 against zlib's crc32 over random data of many lengths, fed in
// random pieces.
TEST(ChecksumTest, Crc32AgreesWithZlib) {
  std::mt19937 random(20240601);
  std::vector<std::uint8_t> data(70000);
  for (auto &b : data) b = static_cast<std::uint8_t>(random());
  for (int round = 0; round < 300; ++round) {
    // Rounds 0 to 99 take the lengths 0 to 99 in turn, so the empty message is covered; later
    // rounds draw from 0 to 69999.
    const std::size_t length = round < 100 ? static_cast<std::size_t>(round) : random() % data.size();
    const std::size_t offset = random() % 16;
    const std::uint8_t *p = data.data() + offset;
    // Keeps p + n inside data: length 69999 at offset 15 gives n = 69985.
    const std::size_t n = std::min(length, data.size() - offset);
    THash_CRC32 crc;
    crc.Start();
    for (std::size_t done = 0; done < n;) {
      // A draw of 0 makes an empty Feed, which must leave the register as it was; the loop then
      // draws again.
      const std::size_t piece = std::min<std::size_t>(n - done, random() % 300);
      crc.Feed(p + done, static_cast<std::int64_t>(piece));
      done += piece;
    }
    crc.Finish();
    const auto expected = static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(n)));
    std::uint8_t bytes[4];
    // The digest holds the register's low byte first, so zlib's number is laid out that way before
    // comparing.
    StoreLE32(bytes, expected);
    ASSERT_EQ(DigestHex(crc), Hex(bytes, 4)) << "length " << n;
  }
}

}  // namespace
}  // namespace vexo
