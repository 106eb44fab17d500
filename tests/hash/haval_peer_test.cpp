// The HAVAL classes against mhash's HAVAL.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hash/haval.h"
#include "hash_test_util.h"
#include "peers.h"

namespace vexo {
namespace {

using testing::Hex;

// The five digest sizes.
struct THavalCase {
  const THashClass& Class;
  // Written out by hand, so the length compared does not rest on what Class reports.
  std::int32_t DigestSize;
};
const THavalCase Cases[] = {{THash_Haval256::StaticClass(), 32}, {THash_Haval224::StaticClass(), 28},
                            {THash_Haval192::StaticClass(), 24}, {THash_Haval160::StaticClass(), 20},
                            {THash_Haval128::StaticClass(), 16}};

// A Haval object of any digest size with the passes a test chooses.
class THavalProbe : public THash_Haval256 {
 public:
  // Passes belongs to the base class, so it is set in the body, before the test calls Start.
  THavalProbe(const THashClass& cls, int passes) : cls_(cls) { Passes = passes; }
  // Reports the chosen class in place of THash_Haval256, which lets one probe type stand for all
  // five sizes.
  const THashClass& ClassType() const noexcept override { return cls_; }

 private:
  const THashClass& cls_;
};

TEST(HavalTest, AgreesWithMhashForEverySizeAndPasses) {
  std::mt19937 random(1996);
  std::vector<std::uint8_t> data(5000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (const THavalCase& c : Cases)
    for (int passes = 3; passes <= 5; ++passes)
      for (int round = 0; round < 40; ++round) {
        // Rounds 0 to 7 give 110, 112, up to 124 bytes, around the point where HAVAL's padding no
        // longer fits the 128-byte block: 116 bytes leave room for it, 118 need another block.
        const std::size_t length = round < 8 ? 110 + 2 * static_cast<std::size_t>(round) : random() % data.size();
        THavalProbe ours(c.Class, passes);
        ours.Start();
        for (std::size_t done = 0; done < length;) {
          // Pieces of 0 to 399 bytes end both inside and across blocks; a 0 feeds nothing and the
          // loop draws again.
          const std::size_t piece = std::min<std::size_t>(length - done, random() % 400);
          ours.Feed(data.data() + done, static_cast<std::int64_t>(piece));
          done += piece;
        }
        ours.Finish();
        ASSERT_EQ(Hex(ours.DigestBytes(), c.DigestSize), peers::MhashHaval(data.data(), length, passes, c.DigestSize))
            << c.Class.Name << " passes " << passes << " length " << length;
      }
}

}  // namespace
}  // namespace vexo
