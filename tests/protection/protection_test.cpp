/*
 * Runs recorder objects over memory streams, generated streams and small buffers, and compares the
 * coded bytes, the chunk sizes, the logged call order and the progress reports with worked-out
 * values. A recorder adds its shift to a byte when encoding and takes it off when decoding, so the
 * resulting number tells which members of a chain took part. The later tests cover the chain
 * itself: call order, refusal of circles, reference counts and what happens when a member dies
 * early. They share the static count of destroyed recorders, so a test that reads it must first
 * set it to zero.
 */
#include "protection/protection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/recorder.h"
#include "support/temp_dir.h"

namespace vexo {
namespace {

using testing::Pattern;
using testing::TRecorder;
using Report = std::pair<std::int64_t, std::int64_t>;

// Collects the progress reports of one run.
class ProgressLog {
 public:
  // The callback keeps the address of this log, so the log has to stay where it was built for as
  // long as the scope exists.
  ProgressLog()
      : scope_([this](TObject* sender, std::int64_t current, std::int64_t maximal) {
          senders.push_back(sender);
          reports.emplace_back(current, maximal);
        }) {}
  std::vector<Report> reports;
  std::vector<TObject*> senders;

 private:
  // Declared after the vectors on purpose: members are built in this order and destroyed in
  // reverse, so the vectors already exist when the callback is installed and outlive the scope.
  TProgressScope scope_;
};

// One input size with the chunk sizes it must be cut into and the (current, maximal) pairs it must
// report, the closing (0, 0) included.
struct ChunkCase {
  std::int64_t size;
  std::vector<std::int64_t> chunks;
  std::vector<Report> reports;
};

// ctest lists a case by its size, not by its bytes.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class StreamChunking : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(StreamChunking, CutsIn4096ByteChunksAndReportsEachOne) {
  const auto& c = GetParam();
  auto recorder = MakeRef<TRecorder>("r");
  const auto data = Pattern(static_cast<std::size_t>(c.size));
  TMemoryStream source(data), dest;
  ProgressLog progress;
  recorder->ProcessStream(&source, &dest, source.Size(), actEncode);
  EXPECT_EQ(recorder->chunks, c.chunks);
  EXPECT_EQ(progress.reports, c.reports);
  for (auto* sender : progress.senders) EXPECT_EQ(sender, recorder.get());
  // Has to stop the test on a mismatch, since the loop below indexes the destination by the length
  // of the source data.
  ASSERT_EQ(dest.Size(), c.size);
  // The sum is an int, so the cast is what makes a byte of 255 expect 0 rather than 256.
  for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(dest.Data()[i], static_cast<std::uint8_t>(data[i] + 1));
}

// The sizes sit on both sides of the 4096 boundary: 4096 must not yield an empty second chunk, and
// 4097 must yield a chunk of one byte. An empty source has no chunk, but still gives the opening
// report, here (0, 0) because its size is 0, and the closing one.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StreamChunking,
    ::testing::Values(ChunkCase{0, {}, {{0, 0}, {0, 0}}},
                      ChunkCase{1, {1}, {{0, 1}, {1, 1}, {0, 0}}},
                      ChunkCase{4095, {4095}, {{0, 4095}, {4095, 4095}, {0, 0}}},
                      ChunkCase{4096, {4096}, {{0, 4096}, {4096, 4096}, {0, 0}}},
                      ChunkCase{4097, {4096, 1}, {{0, 4097}, {4096, 4097}, {4097, 4097}, {0, 0}}},
                      ChunkCase{10000,
                                {4096, 4096, 1808},
                                {{0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}}}),
    [](const auto& test) { return "Bytes" + std::to_string(test.param.size); });

TEST(ProcessStream, WithoutDestinationCodesTheSourceInPlace) {
  auto recorder = MakeRef<TRecorder>("r");
  const auto data = Pattern(9000);
  TMemoryStream stream(data);
  recorder->ProcessStream(&stream, nullptr, -1, actEncode);
  recorder->ProcessStream(&stream, nullptr, -1, actDecode);
  EXPECT_EQ(stream.Data(), data);
}

TEST(ProcessStream, NegativeSizeCodesTheWholeStreamFromTheStart) {
  auto recorder = MakeRef<TRecorder>("r");
  TMemoryStream stream(Pattern(5000));
  // Counted from here only 2500 bytes would remain. The expected chunks add up to 5000, so a size
  // of -1 has to go back to the start first.
  stream.SetPosition(2500);
  recorder->ProcessStream(&stream, nullptr, -1, actEncode);
  EXPECT_EQ(recorder->chunks, (std::vector<std::int64_t>{4096, 904}));
}

TEST(ProcessStream, SizeBeyondTheDataStopsAtItsEnd) {
  auto recorder = MakeRef<TRecorder>("r");
  TMemoryStream source(Pattern(5000)), dest;
  ProgressLog progress;
  recorder->ProcessStream(&source, &dest, 8000, actEncode);
  EXPECT_EQ(dest.Size(), 5000);
  // The maximal value stays at the 8000 asked for even though the data ends at 5000, so the last
  // report before the closing one does not reach it.
  EXPECT_EQ(progress.reports, (std::vector<Report>{{0, 8000}, {4096, 8000}, {5000, 8000}, {0, 0}}));
}

TEST(ProcessStream, CalcReadsButWritesNothing) {
  auto recorder = MakeRef<TRecorder>("r");
  const auto data = Pattern(5000);
  TMemoryStream source(data), dest;
  // A destination is passed although calculation has no use for it, to show that it stays empty.
  recorder->ProcessStream(&source, &dest, -1, actCalc);
  EXPECT_EQ(recorder->chunks, (std::vector<std::int64_t>{4096, 904}));
  EXPECT_EQ(source.Data(), data);
  EXPECT_EQ(dest.Size(), 0);
}

TEST(ProcessStream, ClosesTheRunWhenAChunkFails) {
  std::vector<std::string> log;
  auto recorder = MakeRef<TRecorder>("r", &log);
  recorder->FailOnChunk = true;
  TMemoryStream stream(Pattern(10));
  ProgressLog progress;
  EXPECT_THROW(recorder->ProcessStream(&stream, nullptr, -1, actEncode), EProtection);
  // The numbers after begin and end are the action, 0 for encoding; a chunk line has its size
  // first. The failing chunk is logged before it throws, and the end call must still follow.
  EXPECT_EQ(log, (std::vector<std::string>{"r begin 0", "r chunk 10 0", "r end 0"}));
  EXPECT_EQ(progress.reports.back(), Report(0, 0));
}

// A source that produces DataSize pattern bytes without storing them and a
// destination that only checks what it receives: a run past 2 GiB in memory.
class TCountingStream : public TStream {
 public:
  explicit TCountingStream(std::int64_t size) : size_(size) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t n = std::min(count, size_ - position_);
    auto* p = static_cast<std::uint8_t*>(buffer);
    // Each byte is the low eight bits of its position, so the writing side can work out what to
    // expect without a copy of the data.
    for (std::int64_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(position_ + i);
    position_ += n;
    return n;
  }
  void Write(const void* buffer, std::int64_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    // Samples the chunk to keep the long run quick: a full chunk of 4096 bytes is looked at in
    // offsets 0, 997, 1994, 2991 and 3988. The expected value is one above the position because
    // the recorder's default shift is 1.
    for (std::int64_t i = 0; i < count; i += 997)
      if (p[i] != static_cast<std::uint8_t>(position_ + i + 1)) ++mismatches;
    position_ += count;
    written += count;
  }
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override { position_ = position; }
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t size) override { size_ = size; }

  std::int64_t written = 0;
  int mismatches = 0;

 private:
  std::int64_t size_;
  std::int64_t position_ = 0;
};

TEST(ProcessStream, CodesMoreThan2GiBWholeWith64BitReports) {
  // Just past what a signed 32-bit count can hold, so a size or position narrowed on the way would
  // show up in the totals below.
  const std::int64_t size = (std::int64_t{1} << 31) + 5000;
  auto recorder = MakeRef<TRecorder>("r");
  TCountingStream source(size), dest(0);
  std::int64_t lastCurrent = -1, maximal = 0, reports = 0;
  bool ordered = true;
  TProgressScope scope([&](TObject*, std::int64_t current, std::int64_t max) {
    // Leaves out the closing (0, 0) report, which would break the rising order and overwrite the
    // maximal value. Starting lastCurrent at -1 lets the opening report of 0 count as a rise.
    if (max != 0) {
      ordered = ordered && current > lastCurrent;
      lastCurrent = current;
      maximal = max;
    }
    ++reports;
  });
  recorder->ProcessStream(&source, &dest, source.Size(), actEncode);
  EXPECT_EQ(dest.written, size);
  EXPECT_EQ(dest.mismatches, 0);
  EXPECT_EQ(maximal, size);
  EXPECT_EQ(lastCurrent, size);
  EXPECT_TRUE(ordered);
  // Chunks rounded up, plus the opening and the closing report: 524288 chunks for 2 GiB and 2 for
  // the other 5000 bytes, so 524292 reports.
  EXPECT_EQ(reports, (size + 4095) / 4096 + 2);
}

TEST(ProcessBuffer, OneRunWithoutProgressAndClosedOnFailure) {
  std::vector<std::string> log;
  auto recorder = MakeRef<TRecorder>("r", &log);
  std::uint8_t data[3] = {1, 2, 3};
  ProgressLog progress;
  EXPECT_EQ(recorder->ProcessBuffer(data, 3, actEncode), 3);
  EXPECT_EQ(data[0], 2);
  EXPECT_TRUE(progress.reports.empty());
  recorder->FailOnChunk = true;
  // Drops the lines of the successful run, so that the comparison below sees the failing one
  // alone.
  log.clear();
  EXPECT_THROW(recorder->ProcessBuffer(data, 3, actDecode), EProtection);
  EXPECT_EQ(log, (std::vector<std::string>{"r begin 1", "r chunk 3 1", "r end 1"}));
}

TEST(Chain, CallsPassAlongAndDecodingRunsInReverse) {
  std::vector<std::string> log;
  auto b = MakeRef<TRecorder>("b", &log, 7);
  auto a = MakeRef<TRecorder>("a", &log, 3, b.get());
  std::uint8_t data[2] = {10, 20};
  a->ProcessBuffer(data, 2, actEncode);
  // Begin runs from the head down and end from the tail up. When encoding, the tail b codes before
  // a, so 10 becomes 17 and then 20; decoding turns the chunk order round. Since additions give
  // the same sum in either order, it is the log and not the data that proves the order.
  EXPECT_EQ(log, (std::vector<std::string>{"a begin 0", "b begin 0", "b chunk 2 0", "a chunk 2 0", "b end 0",
                                           "a end 0"}));
  EXPECT_EQ(data[0], 20);
  log.clear();
  a->ProcessBuffer(data, 2, actDecode);
  EXPECT_EQ(log, (std::vector<std::string>{"a begin 1", "b begin 1", "a chunk 2 1", "b chunk 2 1", "b end 1",
                                           "a end 1"}));
  EXPECT_EQ(data[0], 10);
  EXPECT_EQ(data[1], 20);
}

TEST(Chain, ActionsOutsideTheSetAreOnlyPassedOn) {
  auto b = MakeRef<TRecorder>("b", nullptr, 7);
  auto a = MakeRef<TRecorder>("a", nullptr, 3, b.get());
  // With encoding taken out of its set, a leaves the byte alone but still hands the call to b: 0
  // becomes 7, not 10.
  a->Actions.Exclude(actEncode);
  std::uint8_t data = 0;
  a->ProcessBuffer(&data, 1, actEncode);
  EXPECT_EQ(data, 7);
}

TEST(Chain, CircularChainsAreRefused) {
  auto a = MakeRef<TRecorder>("a");
  auto b = MakeRef<TRecorder>("b");
  auto c = MakeRef<TRecorder>("c");
  try {
    a->SetNext(a.get());
    FAIL() << "self-chain accepted";
  } catch (const EProtection& e) {
    EXPECT_STREQ(e.what(), "Circular Protection detected, Protection Object is invalid.");
  }
  a->SetNext(b.get());
  b->SetNext(c.get());
  // Would close the ring a, b, c, a. The refused call must leave c as the tail it was, which the
  // next check confirms.
  EXPECT_THROW(c->SetNext(a.get()), EProtection);
  EXPECT_EQ(c->Next(), nullptr);
  a->SetNext(nullptr);
  EXPECT_EQ(a->Next(), nullptr);
}

TEST(Chain, ReleasingTheHeadDestroysTheWholeChain) {
  TRecorder::Destroyed = 0;
  {
    // The two inner recorders are created with plain new and held by nothing but their
    // predecessor, so letting go of the head must release them one after the other.
    auto head = MakeRef<TRecorder>("a", nullptr, 1, new TRecorder("b", nullptr, 1, new TRecorder("c")));
    EXPECT_EQ(head->Next()->RefCount(), 1);
    EXPECT_EQ(TRecorder::Destroyed, 0);
  }
  EXPECT_EQ(TRecorder::Destroyed, 3);
}

TEST(Chain, AnObjectHeldElsewhereOutlivesTheChain) {
  TRecorder::Destroyed = 0;
  auto tail = MakeRef<TRecorder>("t");
  { auto head = MakeRef<TRecorder>("h", nullptr, 1, tail.get()); }
  EXPECT_EQ(TRecorder::Destroyed, 1);
  // The chain's reference is gone and the one held by tail remains, so one recorder was destroyed,
  // not two.
  EXPECT_EQ(tail->RefCount(), 1);
}

// Its creator may destroy an object directly only while nothing holds it: a
// held object refuses, stays in its chain and is destroyed with it.
TEST(Chain, FreeingAHeldObjectIsRefusedAndItLivesOn) {
  TRecorder::Destroyed = 0;
  auto* loose = new TRecorder("loose");
  // Nothing has taken a reference to this object, so Free may destroy it at once.
  loose->Free();
  EXPECT_EQ(TRecorder::Destroyed, 1);

  auto* tail = new TRecorder("t", nullptr, 2);
  {
    auto head = MakeRef<TRecorder>("h", nullptr, 1, tail);
    try {
      tail->Free();
      FAIL() << "a held object was freed";
    } catch (const EInvalidPointer& e) {
      EXPECT_STREQ(e.what(), "Invalid pointer operation");
    }
    EXPECT_EQ(TRecorder::Destroyed, 1);
    EXPECT_EQ(head->Next(), tail);
    std::uint8_t data = 10;
    head->ProcessBuffer(&data, 1, actEncode);
    // The refused object still codes as part of the chain: 10 + 2 from the tail + 1 from the head.
    EXPECT_EQ(data, 13);
  }
  // The loose object, the head and the tail: the refused Free must not lead to a second
  // destruction or to none.
  EXPECT_EQ(TRecorder::Destroyed, 3);
}

// An object destroyed behind its holder's back (here a local object leaving
// its scope) is no longer Next: the holder reads none, codes alone and never
// releases the dead object.
TEST(Chain, ANextDestroyedBehindTheHoldersBackReadsAsNone) {
  auto head = MakeRef<TRecorder>("h");
  {
    TRecorder local("l", nullptr, 5);
    head->SetNext(&local);
    EXPECT_EQ(head->Next(), &local);
    EXPECT_TRUE(IsObjectOf(head->Next(), TProtection::StaticClass()));
  }
  EXPECT_EQ(head->Next(), nullptr);
  std::uint8_t data = 10;
  head->ProcessBuffer(&data, 1, actEncode);
  // Only the head's own shift of 1 is applied; 16 would mean the dead object's shift of 5 still
  // took part.
  EXPECT_EQ(data, 11);

  auto other = MakeRef<TRecorder>("o");
  // Replacing a Next that has died must work like setting a first one. The count of 2 is this
  // reference and the head's.
  head->SetNext(other.get());
  EXPECT_EQ(other->RefCount(), 2);
}

// Liveness is asked by address and never dereferences it.
TEST(Chain, LivenessIsKnownFromConstructionToDestruction) {
  const TObject* gone;
  std::uint64_t serial;
  {
    TRecorder r("r");
    gone = &r;
    // Read while the object lives, because after the block only the saved address and number may
    // be used.
    serial = r.Serial();
    EXPECT_TRUE(IsLiveObject(gone));
    EXPECT_TRUE(IsLiveObject(gone, serial));
    // The address is live but the number is not this object's, so the answer must be no: the pair
    // has to match, not the address alone.
    EXPECT_FALSE(IsLiveObject(gone, serial + 1));
  }
  EXPECT_FALSE(IsLiveObject(gone));
  EXPECT_FALSE(IsLiveObject(gone, serial));
  EXPECT_FALSE(IsLiveObject(nullptr));
}

}  // namespace
}  // namespace vexo
