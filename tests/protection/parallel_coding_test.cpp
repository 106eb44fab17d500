// The parallel run itself, with a coding object whose segment coder can be
// made to fail at a chosen segment: what reaches the caller, what the
// destination holds afterwards, and what is reported on the way.
#include "protection/parallel_coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "protection/protection.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

constexpr std::int64_t Segment = 2 * TProtection::ChunkSize;

std::uint8_t Decoded(std::uint8_t b) { return static_cast<std::uint8_t>(b - 3); }

// Decoding subtracts 3 from each byte, serially and segment by segment; the
// coder of the segment that starts at FailingAt (none: -1) refuses it.
class TSegmentedCoding : public TProtection {
 public:
  void ProcessChunk(void* buffer, std::int64_t size, TProcessAction action) override {
    auto* p = static_cast<std::uint8_t*>(buffer);
    if (action == actDecode)
      for (std::int64_t i = 0; i < size; ++i) p[i] = Decoded(p[i]);
  }
  std::int64_t FailingAt = -1;
  int Runs = 0;

 protected:
  std::unique_ptr<TParallelRun> ParallelRun(TProcessAction action) override {
    if (action != actDecode) return nullptr;
    ++Runs;
    return std::make_unique<TRun>(FailingAt);
  }

 private:
  class TCoder : public TSegmentCoder {
   public:
    void CodeChunk(std::uint8_t* chunk, std::int64_t size) override {
      if (start == failingAt) throw EProtection("segment refused");
      for (std::int64_t i = 0; i < size; ++i) chunk[i] = Decoded(chunk[i]);
    }
    std::int64_t start = 0, failingAt = -1;
  };
  class TRun : public TParallelRun {
   public:
    explicit TRun(std::int64_t failingAt) : failingAt_(failingAt) {}
    std::unique_ptr<TSegmentCoder> NewCoder() override { return std::make_unique<TCoder>(); }
    void Prepare(TSegmentCoder& coder) override {
      auto& c = static_cast<TCoder&>(coder);
      c.start = passed_;
      c.failingAt = failingAt_;
    }
    void Pass(const std::uint8_t*, std::int64_t size) override { passed_ += size; }

   private:
    std::int64_t failingAt_;
    std::int64_t passed_ = 0;
  };
};

class ParallelCoding : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ParallelSettings();
    SetParallelSettings({.Threads = 4, .SegmentSize = Segment, .Threshold = 0});
    WriteFile(dir / "in", data);
    WriteFile(dir / "out", old);
  }
  void TearDown() override { SetParallelSettings(saved_); }

  // Runs the decoding; Reports gets (current, maximal) in the order given,
  // each checked to come from this thread.
  void Decode() {
    reports.clear();
    const auto caller = std::this_thread::get_id();
    TProgressScope progress([&](TObject*, std::int64_t current, std::int64_t maximal) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      reports.emplace_back(current, maximal);
    });
    coding.ProcessFile(dir / "in", dir / "out", actDecode);
  }

  std::int64_t MostReported() const {
    std::int64_t most = 0;
    for (const auto& r : reports) most = std::max(most, r.first);
    return most;
  }

  TempDir dir;
  // Forty segments and a short last chunk: far more segments than the run
  // keeps in memory, so each is reused several times.
  const Bytes data = Pattern(40 * Segment + 1000, 5);
  const Bytes old = Pattern(77, 6);
  TSegmentedCoding coding;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  TParallelSettings saved_;
};

TEST_F(ParallelCoding, ReportsEveryChunkInOrderOnceItIsWritten) {
  Decode();
  ASSERT_EQ(coding.Runs, 1);
  Bytes expected = data;
  for (auto& b : expected) b = Decoded(b);
  EXPECT_EQ(ReadFile(dir / "out"), expected);
  const auto total = static_cast<std::int64_t>(data.size());
  std::vector<std::pair<std::int64_t, std::int64_t>> chunks;
  for (std::int64_t at = 0; at < total; at += TProtection::ChunkSize)
    chunks.emplace_back(std::min(at + TProtection::ChunkSize, total), total);
  // The serial run's own reports may come first (its start) or last; the
  // chunks' reports are all there, in order, and nothing reports more.
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  for (const auto& r : reports)
    if (r.first > 0) seen.push_back(r);
  EXPECT_EQ(seen, chunks);
}

// A segment that fails in the middle of the data: its failure is what the
// caller gets, the destination keeps its old contents and no temporary is
// left; nothing at or after the failing segment was reported as done.
TEST_F(ParallelCoding, ASegmentThatFailsFailsTheRunWithItsOwnError) {
  for (const std::int64_t failing : {std::int64_t{0}, 17 * Segment, 40 * Segment}) {
    SCOPED_TRACE(failing);
    coding.FailingAt = failing;
    std::string message;
    try {
      Decode();
      ADD_FAILURE() << "the run succeeded";
    } catch (const EProtection& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("segment refused"), std::string::npos) << message;
    EXPECT_LE(MostReported(), failing);
    EXPECT_EQ(ReadFile(dir / "out"), old);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in", "out"}));
  }
}

}  // namespace
}  // namespace vexo::testing
