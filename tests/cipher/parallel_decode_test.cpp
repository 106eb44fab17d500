// The parallel decoding of files against the serial one: the same output,
// the same final register, the same progress reports, and the same safety of
// the destination when a run fails.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cipher/cipher_registry.h"
#include "cipher_test_util.h"
#include "ciphers/scop.h"
#include "conformance/test_cipher.h"
#include "protection/cancel.h"
#include "protection/parallel_coding.h"
#include "support/temp_dir.h"

namespace vexo::testing {
namespace {

// Segments of three chunks: small files cross many segment boundaries.
constexpr std::int64_t Segment = 3 * TProtection::ChunkSize;
// Not a multiple of the segment, of the chunk or of any block size.
constexpr std::size_t OddSize = 7 * Segment + 2 * 4096 + 1001;

const TCipherClass* TestClass(int blockSize) {
  switch (blockSize) {
    case 8: return &TCipher_Test<8>::StaticClass();
    case 12: return &TCipher_Test<12>::StaticClass();
    case 16: return &TCipher_Test<16>::StaticClass();
    default: return &TCipher_Test<128>::StaticClass();
  }
}

// Sets the parallel coding up for one test and puts the settings back.
class TParallelScope {
 public:
  explicit TParallelScope(unsigned threads, std::int64_t threshold = 0) : saved_(ParallelSettings()) {
    SetParallelSettings({.Threads = threads, .SegmentSize = Segment, .Threshold = threshold});
  }
  ~TParallelScope() { SetParallelSettings(saved_); }

 private:
  TParallelSettings saved_;
};

// A cipher whose register is captured just before the run closes (and
// resets it); its copies are plain objects of its base class.
template <class TBase>
class TCapturing : public TBase {
 public:
  using TBase::TBase;
  void EndProcess(TProcessAction action) override {
    feedback.assign(this->Feedback(), this->Feedback() + this->BlockSize());
    buffer.assign(this->Buffer(), this->Buffer() + this->BlockSize());
    TBase::EndProcess(action);
  }
  Bytes feedback, buffer;
};

// What a decoding run leaves: the output, the register before the closing
// reset, the progress reports and whether threads ran beside the caller.
struct TRunResult {
  Bytes output, feedback, buffer;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  bool threaded = false;
};

std::size_t ThreadsOfProcess() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                std::filesystem::directory_iterator()));
}

// Reports come from the calling thread; while a parallel run reports, its
// workers exist.
TRunResult DecodeFile(TCipher& cipher, const TempDir& dir, const Bytes& data, unsigned threads) {
  WriteFile(dir / "in", data);
  TParallelScope parallel(threads);
  TRunResult result;
  const std::size_t before = ThreadsOfProcess();
  {
    TProgressScope progress([&](TObject* sender, std::int64_t current, std::int64_t maximal) {
      EXPECT_EQ(sender, &cipher);
      result.reports.emplace_back(current, maximal);
      result.threaded = result.threaded || ThreadsOfProcess() > before;
    });
    cipher.ProcessFile(dir / "in", dir / "out", actDecode);
  }
  result.output = ReadFile(dir / "out");
  return result;
}

template <class TCipherClassT>
TRunResult DecodeWith(std::string_view key, TCipherMode mode, const TempDir& dir, const Bytes& data,
                      unsigned threads) {
  auto cipher = MakeRef<TCapturing<TCipherClassT>>();
  cipher->Mode = mode;
  cipher->InitKey(key);
  TRunResult result = DecodeFile(*cipher, dir, data, threads);
  result.feedback = cipher->feedback;
  result.buffer = cipher->buffer;
  return result;
}

using TDecodeCase = std::tuple<int, TCipherMode>;

class ParallelDecode : public ::testing::TestWithParam<TDecodeCase> {
 protected:
  TempDir dir;
};

template <int BS>
TRunResult DecodeTest(TCipherMode mode, const TempDir& dir, const Bytes& data, unsigned threads) {
  return DecodeWith<TCipher_Test<BS>>("segments", mode, dir, data, threads);
}

TRunResult DecodeTestCipher(int blockSize, TCipherMode mode, const TempDir& dir, const Bytes& data,
                            unsigned threads) {
  switch (blockSize) {
    case 8: return DecodeTest<8>(mode, dir, data, threads);
    case 12: return DecodeTest<12>(mode, dir, data, threads);
    case 16: return DecodeTest<16>(mode, dir, data, threads);
    default: return DecodeTest<128>(mode, dir, data, threads);
  }
}

// Every mode at every block size: the chained modes run on threads, the
// others stay serial; both give what the serial run gives.
TEST_P(ParallelDecode, MatchesTheSerialRunByteForByte) {
  const auto [blockSize, mode] = GetParam();
  const Bytes data = Pattern(OddSize, 77);
  const TRunResult serial = DecodeTestCipher(blockSize, mode, dir, data, 1);
  const TRunResult parallel = DecodeTestCipher(blockSize, mode, dir, data, 4);
  EXPECT_FALSE(serial.threaded);
  EXPECT_EQ(parallel.threaded, mode == cmCTS || mode == cmCBC || mode == cmCFB);
  EXPECT_EQ(parallel.output, serial.output);
  EXPECT_EQ(parallel.feedback, serial.feedback);
  EXPECT_EQ(parallel.buffer, serial.buffer);
  EXPECT_EQ(parallel.reports, serial.reports);
  ASSERT_EQ(serial.reports.size(), (OddSize + 4095) / 4096 + 2);
  EXPECT_EQ(serial.reports[serial.reports.size() - 2], std::make_pair(std::int64_t(OddSize), std::int64_t(OddSize)));
}

std::string CaseName(const ::testing::TestParamInfo<TDecodeCase>& info) {
  static constexpr const char* Names[] = {"CTS", "CBC", "CFB", "OFB", "ECB", "CTSMAC"};
  return "Block" + std::to_string(std::get<0>(info.param)) + "_" + Names[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(BlockSizesAndModes, ParallelDecode,
                         ::testing::Combine(::testing::Values(8, 12, 16, 128),
                                            ::testing::Values(cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC)),
                         CaseName);

TEST(ParallelDecodeSizes, StaysSerialForRunningStateSmallRunsEncodingAndChains) {
  TempDir dir;
  const Bytes data = Pattern(4 * Segment + 99, 9);
  auto scop = CipherRegistry().FindClass("SCOP")->Create("running");
  EXPECT_FALSE(DecodeFile(*scop, dir, data, 4).threaded);

  auto blowfish = CipherRegistry().FindClass("Blowfish")->Create("small");
  {
    WriteFile(dir / "in", data);
    TParallelScope parallel(4, static_cast<std::int64_t>(data.size()) + 1);
    bool threaded = false;
    const std::size_t before = ThreadsOfProcess();
    TProgressScope progress([&](TObject*, std::int64_t, std::int64_t) { threaded |= ThreadsOfProcess() > before; });
    blowfish->ProcessFile(dir / "in", dir / "out", actDecode);
    blowfish->ProcessFile(dir / "in", dir / "out", actEncode);
    // A chained object must see every chunk after the cipher, in order.
    auto next = CipherRegistry().FindClass("Blowfish")->Create("next");
    blowfish->SetNext(next.get());
    TParallelScope always(4);
    blowfish->ProcessFile(dir / "in", dir / "out", actDecode);
    EXPECT_FALSE(threaded);
  }
}

// Decoding a file onto itself replaces it by a complete decoded copy, so it
// may run in parallel too; the result is the serial one.
TEST(ParallelDecodeSizes, InPlaceDecodingMatchesTheSerialRun) {
  TempDir dir;
  const Bytes data = Pattern(5 * Segment + 17, 3);
  std::vector<Bytes> outputs;
  for (unsigned threads : {1u, 4u}) {
    WriteFile(dir / "f", data);
    TParallelScope parallel(threads);
    auto cipher = CipherRegistry().FindClass("Blowfish")->Create("in place");
    cipher->ProcessFile(dir / "f", dir / "f", actDecode);
    outputs.push_back(ReadFile(dir / "f"));
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_NE(outputs[0], data);
}

// A thread's share caps the runs that thread starts, and only those; the
// settings that every other thread reads stay as they are.
TEST(ParallelDecodeSizes, AThreadsShareCapsOnlyTheRunsItStarts) {
  TempDir dir;
  const Bytes data = Pattern(8 * Segment + 5, 12);
  WriteFile(dir / "in", data);
  TParallelScope parallel(6);
  // A sanitizer may start a thread of its own with the first thread created.
  std::jthread([] {}).join();
  // The most threads beside the process's own while the run reports, and its
  // output. A run has a worker per thread it may use, up to the processors it
  // may run on, and one writer.
  const auto threadsOf = [](unsigned workers) { return std::min(workers, UsableProcessors()) + 1; };
  const auto decode = [&](const std::string& out) {
    std::size_t most = 0;
    const std::size_t before = ThreadsOfProcess();
    auto cipher = CipherRegistry().FindClass("Blowfish")->Create("share");
    {
      TProgressScope progress([&](TObject*, std::int64_t, std::int64_t) { most = std::max(most, ThreadsOfProcess() - before); });
      cipher->ProcessFile(dir / "in", dir / out, actDecode);
    }
    return std::make_pair(most, ReadFile(dir / out));
  };
  const auto [unshared, serialOutput] = decode("all");
  EXPECT_EQ(unshared, threadsOf(6));
  for (const unsigned share : {0u, 1u, 3u, 100u}) {
    SCOPED_TRACE(share);
    TParallelThreadShare limit(share);
    const auto [most, output] = decode("shared");
    EXPECT_EQ(most, share < 2 ? 0u : threadsOf(std::min(share, 6u)));
    EXPECT_EQ(output, serialOutput);
    // Another thread's runs do not see this thread's share.
    std::size_t elsewhere = 0;
    std::jthread([&] { elsewhere = decode("elsewhere").first; }).join();
    EXPECT_EQ(elsewhere, threadsOf(6));
  }
  EXPECT_EQ(ParallelThreads(), 6u);
  // A thread that may run on two processors only starts two workers, a
  // share or not: more would only take turns with them.
  if (UsableProcessors() >= 2) {
    const Bytes expected = serialOutput;
    std::jthread([&] {
      cpu_set_t two;
      CPU_ZERO(&two);
      ASSERT_EQ(::sched_getaffinity(0, sizeof two, &two), 0);
      for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &two) && ++kept > 2) CPU_CLR(cpu, &two);
      ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
      EXPECT_EQ(UsableProcessors(), 2u);
      const auto [most, output] = decode("two processors");
      EXPECT_EQ(most, 3u);
      EXPECT_EQ(output, expected);
    }).join();
  }
}

// A segment size below one chunk (zero and negative too) is taken as one
// chunk: the run still goes on threads and gives the serial output.
TEST(ParallelDecodeSizes, ASegmentBelowOneChunkIsOneChunk) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(5 * 4096 + 100, 31));
  auto decode = [&](unsigned threads, std::int64_t segment, bool& threaded) {
    const TParallelSettings saved = ParallelSettings();
    SetParallelSettings({.Threads = threads, .SegmentSize = segment, .Threshold = 0});
    auto cipher = CipherRegistry().FindClass("Blowfish")->Create("small segments");
    cipher->Mode = cmCBC;
    const std::size_t before = ThreadsOfProcess();
    {
      TProgressScope progress([&](TObject*, std::int64_t, std::int64_t) { threaded |= ThreadsOfProcess() > before; });
      cipher->ProcessFile(dir / "in", dir / "out", actDecode);
    }
    SetParallelSettings(saved);
    return ReadFile(dir / "out");
  };
  bool serialThreaded = false;
  const Bytes serial = decode(1, Segment, serialThreaded);
  EXPECT_FALSE(serialThreaded);
  for (const std::int64_t segment : {4095, 1, 0, -4096}) {
    bool threaded = false;
    EXPECT_EQ(decode(4, segment, threaded), serial) << segment;
    EXPECT_TRUE(threaded) << segment;
  }
}

// A file that grows while it is decoded in parallel: the parallel run codes
// what the size promised, and the rest follows, cut as the serial run cuts it.
TEST(ParallelDecodeSizes, AFileThatGrowsWhileItIsDecodedIsDecodedToItsEnd) {
  TempDir dir;
  const Bytes data = Pattern(4 * Segment + 99, 6), extra = Pattern(2 * Segment + 5, 7);
  std::vector<Bytes> outputs;
  for (unsigned threads : {1u, 4u}) {
    WriteFile(dir / "in", data);
    TParallelScope parallel(threads);
    auto cipher = CipherRegistry().FindClass("Blowfish")->Create("growing");
    bool appended = false;
    TProgressScope progress([&](TObject*, std::int64_t current, std::int64_t) {
      if (current == 0 || appended) return;
      appended = true;
      std::ofstream append(dir / "in", std::ios::binary | std::ios::app);
      append.write(reinterpret_cast<const char*>(extra.data()), static_cast<std::streamsize>(extra.size()));
    });
    cipher->ProcessFile(dir / "in", dir / "out", actDecode);
    outputs.push_back(ReadFile(dir / "out"));
  }
  EXPECT_EQ(outputs[0].size(), data.size() + extra.size());
  EXPECT_EQ(outputs[0], outputs[1]);
}

// The sanitizers a build runs under: GCC says so by macros, Clang by
// __has_feature.
#if defined(__has_feature)
#define VEXO_TEST_HAS_FEATURE(name) __has_feature(name)
#else
#define VEXO_TEST_HAS_FEATURE(name) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || VEXO_TEST_HAS_FEATURE(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#if defined(__SANITIZE_THREAD__) || VEXO_TEST_HAS_FEATURE(thread_sanitizer)
constexpr bool ThreadSanitized = true;
#else
constexpr bool ThreadSanitized = false;
#endif

std::int64_t ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6));
  return -1;
}

// The data goes through a few segments per thread, never the whole file.
TEST(ParallelDecodeSizes, MemoryStaysBoundedWhateverTheFileSize) {
  if (AddressSanitized) GTEST_SKIP() << "AddressSanitizer keeps freed memory and gives threads large fake stacks";
  if (ThreadSanitized) GTEST_SKIP() << "ThreadSanitizer's shadow memory grows with every byte the run touches";
  TempDir dir;
  const std::size_t size = std::size_t{48} << 20;
  WriteFile(dir / "in", Pattern(size, 4));
  const TParallelSettings saved = ParallelSettings();
  SetParallelSettings({.Threads = 4, .SegmentSize = 256 << 10, .Threshold = 0});
  auto cipher = CipherRegistry().FindClass("Blowfish")->Create("memory");
  const std::int64_t before = ResidentKiB();
  std::int64_t peak = before;
  {
    TProgressScope progress([&](TObject*, std::int64_t, std::int64_t) { peak = std::max(peak, ResidentKiB()); });
    cipher->ProcessFile(dir / "in", dir / "out", actDecode);
  }
  SetParallelSettings(saved);
  ASSERT_GT(before, 0);
  // Eight segments of 256 KiB, the threads' stacks and the copies of the key.
  EXPECT_LT(peak - before, 16 << 10) << "KiB more while decoding " << (size >> 20) << " MiB";
}

class ParallelDecodeFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "in", data);
    WriteFile(dir / "out", old);
    cipher->Mode = cmCBC;
  }
  void TearDown() override { ClearCancel(); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectDestinationUnchanged() {
    EXPECT_EQ(ReadFile(dir / "out"), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"in", "out"}));
  }

  TempDir dir;
  const Bytes data = Pattern(20 * Segment + 5, 11);
  const Bytes old = Pattern(100, 12);
  TRef<TCipher> cipher = CipherRegistry().FindClass("Blowfish")->Create("failing");
  TParallelScope parallel{4};
};

TEST_F(ParallelDecodeFailure, CancellingLeavesTheDestinationAndNoTemporary) {
  TProgressScope progress([](TObject*, std::int64_t current, std::int64_t) {
    if (current > 0) RequestCancel(SIGINT);
  });
  try {
    cipher->ProcessFile(dir / "in", dir / "out", actDecode);
    ADD_FAILURE() << "not cancelled";
  } catch (const ECancelled& e) {
    EXPECT_EQ(e.Signal, SIGINT);
    EXPECT_TRUE(e.OutputUnchanged);
  }
  ExpectDestinationUnchanged();
  EXPECT_EQ(FeedbackHex(*cipher), VectorHex(*cipher));
}

// A worker that cannot write (the file size limit stands in for a full
// disk) stops the run; its failure reaches the caller.
TEST_F(ParallelDecodeFailure, AWorkerThatCannotWriteFailsTheRunSafely) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 4 * Segment;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    cipher->ProcessFile(dir / "in", dir / "out", actDecode);
  } catch (const EProtection& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(message.find("Cannot write file"), std::string::npos) << message;
  ExpectDestinationUnchanged();
}

// The pass alone moves the register and the scratch block exactly as
// decoding does, in every mode, at every block size, for sizes around the
// block and chunk boundaries.
TEST(SkipDecodeData, LeavesTheStateThatDecodingLeaves) {
  std::mt19937 random(7);
  for (int blockSize : {8, 12, 16, 128})
    for (int m = cmCTS; m <= cmCFBMAC; ++m)
      for (std::int64_t size : {1, 7, 12, 13, 128, 129, 4096, 4097, 8191}) {
        const auto mode = static_cast<TCipherMode>(m);
        auto decoder = KeyedByClassName(*TestClass(blockSize), mode);
        auto skipper = decoder->Clone();
        const Bytes data = Pattern(static_cast<std::size_t>(size), static_cast<std::uint32_t>(random()));
        Bytes out(data.size());
        decoder->DecodeData(data.data(), out.data(), size);
        skipper->SkipDecodeData(data.data(), size);
        SCOPED_TRACE("block " + std::to_string(blockSize) + " mode " + std::to_string(m) + " size " +
                     std::to_string(size));
        EXPECT_EQ(FeedbackHex(*skipper), FeedbackHex(*decoder));
        EXPECT_EQ(BufferHex(*skipper), BufferHex(*decoder));
      }
}

TEST(Clone, CodesLikeTheOriginalAndIsIndependentOfIt) {
  auto original = KeyedByClassName(*CipherRegistry().FindClass("Blowfish"), cmCBC);
  auto copy = original->Clone();
  EXPECT_EQ(&copy->ClassType(), &original->ClassType());
  EXPECT_EQ(copy->Mode, cmCBC);
  EXPECT_EQ(copy->Next(), nullptr);
  Bytes a = TestPatternBytes(29), b = a;
  original->EncodeData(a.data(), a.data(), SizeOf(a));
  EXPECT_NE(FeedbackHex(*copy), FeedbackHex(*original));
  copy->EncodeData(b.data(), b.data(), SizeOf(b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(FeedbackHex(*copy), FeedbackHex(*original));

  auto unkeyed = CipherRegistry().FindClass("Blowfish")->Create()->Clone();
  EXPECT_THROW(unkeyed->EncodeData(a.data(), a.data(), 8), ECipherException);
}

}  // namespace
}  // namespace vexo::testing
