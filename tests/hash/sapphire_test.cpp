// The Sapphire II hashes, 128 to 320 bits.
#include "hash/sapphire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_test_util.h"
#include "protection/support.h"

namespace vexo {
namespace {

using testing::DigestHex;
using testing::Hex;
using testing::HexDigestOf;
using testing::PatternText;

struct TSapphireCase {
  const THashClass &Class;
  std::int32_t DigestSize;
  const char *KnownAnswer;
};

const TSapphireCase Cases[] = {
    {THash_Sapphire320::StaticClass(), 40,
     "d8eda5749948ac0b0090cd8761f218dba41dcb73e43399dd37120693973395004acf86db2"
     "36de76b"},
    {THash_Sapphire288::StaticClass(), 36,
     "40f65a37d8cb1165dcfbde632b2cbe9c2bb7f3ed22d1ebef0fa188ed23f07f9c7e61374"
     "0"},
    {THash_Sapphire256::StaticClass(), 32, "e7c82b6d258afde0344293a3e2e52896a546506b1393861b40c6934b51fa66dd"},
    {THash_Sapphire224::StaticClass(), 28, "8f3ec55792316cdfca40183a8608089934fdeb21aba4520f4017d3d0"},
    {THash_Sapphire192::StaticClass(), 24, "95413fe02b527e50b5ff57eb763d325129eb796f4a64fb17"},
    {THash_Sapphire160::StaticClass(), 20, "73d91aceb175fd04907a97413c200f532c22b38c"},
    {THash_Sapphire128::StaticClass(), 16, "47ae1613c93a942d26748d62432688d8"},
};

TEST(SapphireTest, EveryClassReproducesItsKnownAnswer) {
  for (const TSapphireCase &c : Cases) {
    SCOPED_TRACE(std::string(c.Class.Name));
    EXPECT_EQ(c.Class.DigestSize, c.DigestSize);
    EXPECT_TRUE(c.Class.InheritsFrom(THash_Sapphire320::StaticClass()));
    EXPECT_EQ(HexDigestOf(c.Class, PatternText()), c.KnownAnswer);
    EXPECT_EQ(Hex(c.Class.KnownAnswer, c.DigestSize), c.KnownAnswer);
  }
}

// The digest size enters the closing sequence, so a shorter digest is no
// prefix of a longer one, also for no input at all.
TEST(SapphireTest, DigestSizesGiveUnrelatedDigests) {
  for (std::string_view message : {std::string_view(), std::string_view("abc")}) {
    const std::string wide = HexDigestOf(THash_Sapphire320::StaticClass(), message);
    const std::string narrow = HexDigestOf(THash_Sapphire128::StaticClass(), message);
    EXPECT_NE(wide.substr(0, narrow.size()), narrow);
  }
}

TEST(SapphireTest, ByteByByteEqualsOneFeed) {
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
  THash_Sapphire256 whole, bytes;
  whole.Start();
  bytes.Start();
  whole.Feed(data.data(), static_cast<std::int64_t>(data.size()));
  for (std::uint8_t b : data) bytes.Feed(&b, 1);
  whole.Finish();
  bytes.Finish();
  EXPECT_EQ(DigestHex(whole), DigestHex(bytes));
}

class TSapphireProbe : public THash_Sapphire320 {
 public:
  using THash_Sapphire320::THash_Sapphire320;
  std::uint64_t Count() const { return ByteCount; }
  void SetCount(std::uint64_t count) { ByteCount = count; }
};

// The digest of no data with the counter set to Count before Finish: only
// the length field of the closing block differs from one count to another.
std::string DigestWithCount(std::uint64_t count) {
  TSapphireProbe probe;
  probe.Start();
  probe.SetCount(count);
  probe.Finish();
  return DigestHex(probe);
}

// The length field is the bit length modulo 2^32 with a zero upper half: the
// digests stored so far were made so. Finish counts its 256 bytes before it
// forms the field, so the field wraps at 2^29 - 256 bytes fed: counts 2^29
// bytes apart give one digest, neighbouring counts different ones.
TEST(SapphireTest, LengthFieldIsTheBitLengthModulo2To32) {
  const std::uint64_t wrap = std::uint64_t{1} << 29;
  for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{5}, wrap - 257, wrap - 256, wrap + 3}) {
    EXPECT_EQ(DigestWithCount(count + wrap), DigestWithCount(count)) << count;
    EXPECT_EQ(DigestWithCount(count + 3 * wrap), DigestWithCount(count)) << count;
  }
  EXPECT_NE(DigestWithCount(wrap - 257), DigestWithCount(wrap - 256));
  EXPECT_NE(DigestWithCount(wrap - 256), DigestWithCount(wrap - 255));
}

// Every byte through the step counts: the 256 closing bytes before the bit
// length is formed (the known answers need them) and the DigestSize bytes of
// the closing block after it, so a second Finish, and the next piece of a
// coding run, continue the count from there.
TEST(SapphireTest, ClosingBytesCountInTheByteCounter) {
  TSapphireProbe probe;
  probe.Start();
  probe.Feed(TestPattern.data(), 32);
  probe.Finish();
  EXPECT_EQ(probe.Count(), 32u + 256u + 40u);
  EXPECT_EQ(Hex(probe.DigestBytes(), 40), Cases[0].KnownAnswer);
  probe.Finish();
  EXPECT_EQ(probe.Count(), 32u + 2 * (256u + 40u));
}

// A second Finish XORs the new closing outputs into the first digest.
TEST(SapphireTest, SecondFinishMixesIntoTheFirstDigest) {
  THash_Sapphire160 hash;
  hash.Start();
  hash.Finish();
  const std::string first = DigestHex(hash);
  hash.Finish();
  EXPECT_NE(DigestHex(hash), first);
  hash.Start();
  hash.Finish();
  EXPECT_EQ(DigestHex(hash), first);
}

}  // namespace
}  // namespace vexo
