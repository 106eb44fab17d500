/*
 * Tests 3-Way against a vector file, compares its AVX2 multi-block routine with the portable one,
 * and checks file coding against a model written out by hand. The routine comparison swaps the
 * global ThreeWayCodeBlocks through TBlocksRoutine, which puts the previous routine back when it
 * goes out of scope. Random input comes from a fixed seed, so a failure can be repeated.
 */
#include "ciphers/threeway.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "block_rule.h"
#include "cipher_test_util.h"
#include "threeway_routines.h"
#include "protection/bytes.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

constexpr std::int64_t BlockSize = 12;

TRef<TCipher> Keyed(const Bytes& key, TCipherMode mode = cmECB) { return testing::Keyed(ThreeWay(), key, mode); }

TEST(ThreeWay, ReproducesThePublishedVectorsInBothDirections) {
  testing::ExpectReproducesVectorFile(ThreeWay(), "3way.txt", SwapWords, SwapWords);
}

TEST(ThreeWay, VectorRoutineMatchesThePortableOne) {
  // Must come before the AVX2 routine is called, since its instructions would fault on a processor
  // without them.
  if (!ProcessorFeatures().Avx2) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937_64 random(0x3A7A8u);
  for (int keyNumber = 0; keyNumber < 20; ++keyNumber) {
    Bytes key(12);
    for (auto& byte : key) byte = static_cast<std::uint8_t>(random());
    auto cipher = Keyed(key);
    for (std::int64_t count = 1; count <= 27; ++count) {
      // The two extra bytes are one guard on each side: for one block the buffer has 14 bytes, the
      // block fills 1 to 12, and bytes 0 and 13 must stay as they were.
      Bytes data(static_cast<std::size_t>(count * BlockSize) + 2);
      for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
      for (bool decode : {false, true}) {
        SCOPED_TRACE(std::to_string(count) + (decode ? " blocks decoded" : " blocks encoded"));
        const auto code = [&](TThreeWayBlocksProc routine) {
          // Restored when the lambda returns. As each call also works on its own copy of data, the
          // order in which the assertion evaluates its two calls does not matter.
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

// 4096 = 341 x 12 + 4: file coding calls once per 4096-byte chunk, so every
// chunk of a file ends with a 4-byte tail coded by the key stream, and the
// next chunk continues from the feedback that tail left.
TEST(ThreeWay, FilesEndEveryChunkWithATail) {
  const Bytes key = testing::Pattern(12, 21);
  // The last chunk of 1000 bytes is 83 x 12 + 4, so it ends with a 4-byte tail like the full ones.
  const Bytes plain = testing::Pattern(3 * 4096 + 1000, 22);

  // The model: cmCTS by hand, one 4096-byte call at a time, from single
  // block encryptions.
  auto blocks = Keyed(key);
  // The feedback starts as the vector the key setup left, and f then carries on across chunks
  // without being reset.
  Bytes f(blocks->Vector(), blocks->Vector() + BlockSize), expected = plain;
  for (std::size_t chunk = 0; chunk < plain.size(); chunk += 4096) {
    const std::size_t end = std::min(plain.size(), chunk + 4096);
    std::size_t at = chunk;
    for (; at + BlockSize <= end; at += BlockSize) {
      for (int i = 0; i < BlockSize; ++i) expected[at + i] ^= f[i];
      blocks->EncodeData(&expected[at], &expected[at], BlockSize);
      // The feedback takes in the ciphertext by XOR instead of being replaced by it, so it depends
      // on all earlier blocks.
      for (int i = 0; i < BlockSize; ++i) f[i] ^= expected[at + i];
    }
    if (at == end) continue;
    Bytes stream = f;
    blocks->EncodeData(stream.data(), stream.data(), BlockSize);
    for (std::size_t i = 0; at + i < end; ++i) expected[at + i] ^= stream[i];
    // All 12 stream bytes enter the feedback, although the tail used only 4 of them.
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
