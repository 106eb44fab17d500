// Every cipher class decodes files in the three chained modes on several
// threads as it does serially: a class without running state that forgot to
// say so, or whose grouped decoding depends on where a segment starts, fails
// here by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "cipher/cipher.h"
#include "conformance.h"
#include "protection/parallel_coding.h"
#include "protection/protection.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

// Segments of three chunks: a file of a few segments crosses several
// boundaries, at an offset that is no multiple of any block size.
constexpr std::int64_t Segment = 3 * TProtection::ChunkSize;
constexpr std::size_t FileSize = 4 * Segment + 2 * 4096 + 1001;

std::size_t ThreadsOfProcess() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                std::filesystem::directory_iterator()));
}

class ParallelConformance : public ::testing::TestWithParam<TCipherCase> {
 protected:
  // What decoding In into Out with Threads leaves: the output, whether
  // threads ran beside the caller while it reported, and the reports.
  struct TRun {
    Bytes Output;
    bool Threaded = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> Reports;
  };

  TRun Decode(TCipherMode mode, const Bytes& coded, unsigned threads) {
    const TParallelSettings saved = ParallelSettings();
    SetParallelSettings({.Threads = threads, .SegmentSize = Segment, .Threshold = 0});
    WriteFile(dir_ / "coded", coded);
    TRef<TCipher> cipher = GetParam().Class->Create("parallel");
    cipher->Mode = mode;
    TRun run;
    const std::size_t before = ThreadsOfProcess();
    {
      TProgressScope progress([&](TObject*, std::int64_t current, std::int64_t maximal) {
        run.Reports.emplace_back(current, maximal);
        run.Threaded = run.Threaded || ThreadsOfProcess() > before;
      });
      cipher->ProcessFile(dir_ / "coded", dir_ / "decoded", actDecode);
    }
    SetParallelSettings(saved);
    EXPECT_TRUE(std::equal(cipher->Vector(), cipher->Vector() + cipher->BlockSize(), cipher->Feedback()));
    run.Output = ReadFile(dir_ / "decoded");
    return run;
  }

  TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Classes, ParallelConformance, ::testing::ValuesIn(CipherCases()),
                         [](const auto& test) { return std::string(test.param.Class->Name); });

// The plaintext comes back serially and on four threads alike, with the same
// progress reports; only a class with running state stays on one thread.
TEST_P(ParallelConformance, DecodesTheChainedModesAsTheSerialRunDoes) {
  std::mt19937 random(20240614);
  const Bytes plain = RandomBytes(random, FileSize);
  for (TCipherMode mode : {cmCTS, cmCBC, cmCFB}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    TRef<TCipher> encoder = GetParam().Class->Create("parallel");
    encoder->Mode = mode;
    WriteFile(dir_ / "plain", plain);
    encoder->ProcessFile(dir_ / "plain", dir_ / "coded", actEncode);
    const Bytes coded = ReadFile(dir_ / "coded");
    const TRun serial = Decode(mode, coded, 1);
    const TRun parallel = Decode(mode, coded, 4);
    EXPECT_FALSE(serial.Threaded);
    EXPECT_EQ(parallel.Threaded, !GetParam().Class->RunningState);
    EXPECT_TRUE(serial.Output == plain) << "the serial run does not restore the plaintext";
    EXPECT_TRUE(parallel.Output == plain) << "the parallel run does not restore the plaintext";
    EXPECT_EQ(parallel.Reports, serial.Reports);
  }
}

}  // namespace
}  // namespace vexo::testing
