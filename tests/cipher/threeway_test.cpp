#include "ciphers/threeway.h"

#include <crypto++/3way.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "peer_oracle.h"
#include "protection/bytes.h"
#include "protection/cpu_features.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

const TCipherClass& ThreeWay() { return TCipher_3Way::StaticClass(); }

constexpr std::int64_t BlockSize = 12;

TRef<TCipher> Keyed(const Bytes& key, TCipherMode mode = cmECB) { return testing::Keyed(ThreeWay(), key, mode); }

// The class's words are little-endian, the published ones and Crypto++'s
// big-endian: the bytes of every 32-bit word are reversed.
Bytes SwapWords(Bytes bytes) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) StoreLE32(&bytes[at], LoadBE32(&bytes[at]));
  return bytes;
}

TEST(ThreeWay, ReproducesThePublishedVectorsInBothDirections) {
  testing::ExpectReproducesVectorFile(ThreeWay(), "3way.txt", SwapWords, SwapWords);
}

TEST(ThreeWay, ReproducesTheKnownAnswer) {
  testing::ExpectKnownAnswer(ThreeWay(), "77fc77947c8fde21e981df2ab1bc7ef8a3b6444bb6fc79c49b684f09c7bf0e05");
}

TEST(ThreeWay, HasTheContextOfItsClass) { testing::ExpectContext(ThreeWay(), {"TCipher_3Way", 12, 12, 120}); }

TEST(ThreeWay, ShortKeysAreZeroPaddedAndLongOnesCut) {
  const Bytes plain = testing::Pattern(BlockSize * 3, 4);
  const Bytes full = testing::Pattern(12, 9);
  testing::ExpectShortKeysCodeAsPadded(ThreeWay(), plain, full, testing::LengthsBelow(12), testing::ZeroPaddedTo(12));
  Bytes longKey = full;
  longKey.insert(longKey.end(), {1, 2, 3, 4});
  testing::ExpectLongKeysAreCut(ThreeWay(), plain, longKey, 12);
  EXPECT_EQ(testing::EcbOf(ThreeWay(), {}, plain), testing::EcbOf(ThreeWay(), Bytes(12, 0), plain));
}

// Installs a multi-block routine for the life of the object.
class TBlocksRoutine {
 public:
  explicit TBlocksRoutine(TThreeWayBlocksProc routine) : saved_(ThreeWayCodeBlocks) { ThreeWayCodeBlocks = routine; }
  ~TBlocksRoutine() { ThreeWayCodeBlocks = saved_; }
  TBlocksRoutine(const TBlocksRoutine&) = delete;
  TBlocksRoutine& operator=(const TBlocksRoutine&) = delete;

 private:
  TThreeWayBlocksProc saved_;
};

// The portable routine always; the AVX2 one where this processor has it.
std::vector<std::pair<std::string, TThreeWayBlocksProc>> BlockRoutines() {
  std::vector<std::pair<std::string, TThreeWayBlocksProc>> routines = {{"portable", &ThreeWayCodeBlocksPortable}};
  if (ProcessorFeatures().Avx2) routines.emplace_back("AVX2", &ThreeWayCodeBlocksAvx2);
  return routines;
}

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

// The AVX2 routine codes eight blocks a pass and pads a shorter rest: for
// every count up to three passes and a rest, both directions, at an odd
// address, it gives the portable routine's bytes, the bytes around the
// blocks included.
TEST(ThreeWay, VectorRoutineMatchesThePortableOne) {
  if (!ProcessorFeatures().Avx2) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937_64 random(0x3A7A8u);
  for (int keyNumber = 0; keyNumber < 20; ++keyNumber) {
    Bytes key(12);
    for (auto& byte : key) byte = static_cast<std::uint8_t>(random());
    auto cipher = Keyed(key);
    for (std::int64_t count = 1; count <= 27; ++count) {
      Bytes data(static_cast<std::size_t>(count * BlockSize) + 2);
      for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
      for (bool decode : {false, true}) {
        SCOPED_TRACE(std::to_string(count) + (decode ? " blocks decoded" : " blocks encoded"));
        const auto code = [&](TThreeWayBlocksProc routine) {
          const TBlocksRoutine use(routine);
          Bytes bytes = data;
          decode ? cipher->DecodeBlocks(bytes.data() + 1, count) : cipher->EncodeBlocks(bytes.data() + 1, count);
          return bytes;
        };
        ASSERT_EQ(Hex(code(&ThreeWayCodeBlocksAvx2)), Hex(code(&ThreeWayCodeBlocksPortable)));
      }
    }
  }
}

// cmCTS and cmCBC encrypt whole blocks through the chained routine; it must
// match the rule applied block by block with single-block encryptions.
TEST(ThreeWay, ChainedBlocksFollowTheBlockByBlockRule) {
  testing::ExpectChainedBlocksFollowTheBlockRule(ThreeWay(), 12, 7);
}

// 4096 = 341 x 12 + 4: file coding calls once per 4096-byte chunk, so every
// chunk of a file ends with a 4-byte tail coded by the key stream, and the
// next chunk continues from the feedback that tail left.
TEST(ThreeWay, FilesEndEveryChunkWithATail) {
  const Bytes key = testing::Pattern(12, 21);
  const Bytes plain = testing::Pattern(3 * 4096 + 1000, 22);

  // The model: cmCTS by hand, one 4096-byte call at a time, from single
  // block encryptions.
  auto blocks = Keyed(key);
  Bytes f(blocks->Vector(), blocks->Vector() + BlockSize), expected = plain;
  for (std::size_t chunk = 0; chunk < plain.size(); chunk += 4096) {
    const std::size_t end = std::min(plain.size(), chunk + 4096);
    std::size_t at = chunk;
    for (; at + BlockSize <= end; at += BlockSize) {
      for (int i = 0; i < BlockSize; ++i) expected[at + i] ^= f[i];
      blocks->EncodeData(&expected[at], &expected[at], BlockSize);
      for (int i = 0; i < BlockSize; ++i) f[i] ^= expected[at + i];
    }
    if (at == end) continue;
    Bytes stream = f;
    blocks->EncodeData(stream.data(), stream.data(), BlockSize);
    for (std::size_t i = 0; at + i < end; ++i) expected[at + i] ^= stream[i];
    for (int i = 0; i < BlockSize; ++i) f[i] ^= stream[i];
  }

  testing::TempDir dir;
  testing::WriteFile(dir / "plain", plain);
  auto cipher = Keyed(key, cmCTS);
  cipher->ProcessFile(dir / "plain", dir / "coded", actEncode);
  EXPECT_EQ(Hex(testing::ReadFile(dir / "coded")), Hex(expected));
  cipher->ProcessFile(dir / "coded", dir / "restored", actDecode);
  EXPECT_EQ(testing::ReadFile(dir / "restored"), plain);
}

}  // namespace
}  // namespace vexo
