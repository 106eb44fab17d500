// Coding the chunks of one run on several threads.
//
// Some runs can be cut into independent pieces: the state a coding object
// holds at any chunk boundary follows from the data before it by a pass that
// is much cheaper than the coding itself (a cipher's decoding, for one: its
// feedback register depends only on the ciphertext). Such an object offers a
// TParallelRun. The file coding then reads the data in segments of whole
// chunks on the calling thread, gives each segment's coder the state at the
// segment's start, moves the state on over the segment with the pass, and
// leaves the coding of the segment to a worker thread; one writer thread
// writes the coded segments in order, so that the file is written from its
// start to its end by one thread. Every chunk is coded by the same call,
// from the same state, as in a serial run, so the output is the same byte
// for byte, and after the last pass the object holds the state the serial
// run leaves.
#pragma once

#include <cstdint>
#include <memory>

namespace vexo {

class TFileStream;
class TProtection;

// The process-wide settings of parallel coding.
struct TParallelSettings {
  // Worker threads; 0: one per processor the process may run on; 1: every
  // run is serial. A run never has more workers than those processors.
  unsigned Threads = 0;
  // Bytes read and handed to a worker at a time; rounded down to whole
  // chunks, at least one. Two segments per worker are in memory at most.
  std::int64_t SegmentSize = std::int64_t{1} << 20;
  // Runs over fewer bytes are coded on the calling thread: below this the
  // threads cost more than they save.
  std::int64_t Threshold = std::int64_t{4} << 20;
};

TParallelSettings ParallelSettings() noexcept;
// The processors the process may run on (its affinity mask; taskset and
// cgroup cpusets narrow it), at least 1.
unsigned UsableProcessors() noexcept;
void SetParallelSettings(const TParallelSettings& settings) noexcept;
// The number of worker threads the settings give on this machine, or the
// calling thread's share where a TParallelThreadShare sets one.
unsigned ParallelThreads() noexcept;

// Caps the worker threads of the parallel runs that the calling thread
// starts while the scope lives. A program that codes several files at once,
// each on a thread of its own, gives each of those threads its share of the
// threads it may use, without touching the process-wide settings that every
// other thread reads. A share below 2 makes those runs serial. Scopes nest;
// the innermost counts.
class TParallelThreadShare {
 public:
  explicit TParallelThreadShare(unsigned threads) noexcept;
  ~TParallelThreadShare();
  TParallelThreadShare(const TParallelThreadShare&) = delete;
  TParallelThreadShare& operator=(const TParallelThreadShare&) = delete;

 private:
  unsigned previous_;
};

// Codes the chunks of segments; one worker uses it at a time.
class TSegmentCoder {
 public:
  virtual ~TSegmentCoder() = default;
  // Codes one chunk in place, exactly as the serial run's ProcessChunk would.
  virtual void CodeChunk(std::uint8_t* chunk, std::int64_t size) = 0;
};

// What a coding object offers for one run; used by the calling thread only.
class TParallelRun {
 public:
  virtual ~TParallelRun() = default;
  virtual std::unique_ptr<TSegmentCoder> NewCoder() = 0;
  // Gives Coder the state the run has reached.
  virtual void Prepare(TSegmentCoder& coder) = 0;
  // Moves the run's state over one chunk of input as coding it would,
  // without coding it.
  virtual void Pass(const std::uint8_t* chunk, std::int64_t size) = 0;
};

// Codes up to DataSize bytes of Source, from its position, into Dest at
// WritePos with Threads workers; reports each chunk to Owner's progress
// receiver in order from the calling thread (Current counts on from 0 to
// the bytes coded, Maximal is Total). Returns the number of bytes coded: less
// than DataSize when the source ends first. On a failure every worker has
// stopped before it propagates; what was written to Dest is then undefined.
std::int64_t CodeInParallel(TProtection& owner, TParallelRun& run, TFileStream& source, TFileStream& dest,
                            std::int64_t writePos, std::int64_t dataSize, std::int64_t total, unsigned threads);

}  // namespace vexo
