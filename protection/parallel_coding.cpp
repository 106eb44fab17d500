#include "protection/parallel_coding.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "protection/cancel.h"
#include "protection/protection.h"
#include "protection/secure_bytes.h"
#include "protection/stream.h"
#include "protection/thread_pool.h"

namespace vexo {

namespace {

std::mutex settingsMutex;
TParallelSettings settings;

// The calling thread's share of threads; NoShare where none is set.
constexpr unsigned NoShare = ~0u;
thread_local unsigned threadShare = NoShare;

// A segment's buffer and coder, reused from segment to segment. Its flags
// are guarded by the run's mutex.
struct TSegment {
  TSegment(std::int64_t capacity, std::unique_ptr<TSegmentCoder> segmentCoder)
      : data(static_cast<std::size_t>(capacity)), coder(std::move(segmentCoder)) {}
  TSecureBytes data;
  std::unique_ptr<TSegmentCoder> coder;
  std::int64_t size = 0;    // bytes of the current segment
  std::int64_t offset = 0;  // its place in the destination
  bool coded = false;       // the worker is done with it
  bool codedWell = false;   // and it coded every chunk
};

// The calling thread reads the segments and hands them to the workers; one
// writer thread writes the coded segments in the order of the data and gives
// each back for the next read at once, and the calling thread reports the
// bytes written so far. One thread writing the
// file from its start to its end is what the file system does best: workers
// writing their segments at once queue on the file's lock, and spin there
// when its holder is preempted on a busy machine. Reading and writing on two
// threads lets both go at the speed of a copy.
class TParallelCoding {
 public:
  TParallelCoding(TProtection& owner, TParallelRun& run, TFileStream& dest, std::int64_t total, unsigned threads,
                  std::int64_t segmentSize, std::int64_t dataSize)
      : owner_(owner), run_(run), dest_(dest), total_(total), segmentSize_(segmentSize), pool_(threads) {
    // Two segments per worker keep every worker busy while the calling thread
    // reads ahead and the writer writes behind; fewer when the data is
    // shorter. More did not pay: idle, three workers gained about 5 %, and
    // beside other work two workers lost 20-30 % (the data waits longer in
    // memory and leaves the caches).
    const std::int64_t segments = (dataSize + segmentSize - 1) / segmentSize;
    const auto count = static_cast<std::size_t>(std::min(2 * std::int64_t{threads}, segments));
    for (std::size_t i = 0; i < count; ++i) {
      segments_.push_back(std::make_unique<TSegment>(segmentSize, run_.NewCoder()));
      free_.push_back(segments_.back().get());
    }
    writer_ = std::thread([this] { Write(); });
  }

  TParallelCoding(const TParallelCoding&) = delete;
  TParallelCoding& operator=(const TParallelCoding&) = delete;
  ~TParallelCoding() { Abandon(); }

  std::int64_t Run(TFileStream& source, std::int64_t writePos, std::int64_t dataSize) {
    std::int64_t read = 0;
    try {
      while (read < dataSize) {
        CheckCancel();
        TSegment& segment = FreeSegment();
        const std::int64_t want = std::min(segmentSize_, dataSize - read);
        const std::int64_t got = source.Read(segment.data.data(), want);
        if (got <= 0) {
          Release(segment);
          break;
        }
        segment.size = got;
        segment.offset = writePos + read;
        Start(segment);
        read += got;
        if (got < want) break;  // the source ended
      }
      Drain();
      pool_.Wait();
      StopWriter();
    } catch (...) {
      Abandon();
      throw;
    }
    return read;
  }

 private:
  static constexpr auto PollInterval = std::chrono::milliseconds(10);

  // The segment's coder starts from the state before it; the pass then moves
  // the state to the segment's end, where the next segment starts.
  void Start(TSegment& segment) {
    run_.Prepare(*segment.coder);
    ForEachChunk(segment, [this](std::uint8_t* chunk, std::int64_t n) { run_.Pass(chunk, n); });
    {
      std::lock_guard lock(mutex_);
      segment.coded = segment.codedWell = false;
      toWrite_.push_back(&segment);
    }
    pool_.Submit([this, &segment] { Code(segment); });
  }

  template <class Step>
  static void ForEachChunk(TSegment& segment, Step step) {
    for (std::int64_t at = 0; at < segment.size; at += TProtection::ChunkSize)
      step(segment.data.data() + at, std::min(TProtection::ChunkSize, segment.size - at));
  }

  // On a worker thread. Any failure stops the other workers at their next
  // chunk, and the writer before its next segment; the first one is what the
  // caller sees.
  void Code(TSegment& segment) {
    bool coded = false;
    try {
      ForEachChunk(segment, [&](std::uint8_t* chunk, std::int64_t n) {
        if (stop_.load(std::memory_order_relaxed)) throw Stopped{};
        segment.coder->CodeChunk(chunk, n);
      });
      coded = true;
    } catch (const Stopped&) {
    } catch (...) {
      Fail(std::current_exception());
    }
    {
      std::lock_guard lock(mutex_);
      segment.coded = true;
      segment.codedWell = coded;
    }
    codedSignal_.notify_one();
  }

  struct Stopped {};

  // The failure is kept before the others are told to stop: a segment that
  // stops because of it may reach the writer first, and the calling thread
  // then reports this failure, not just that a segment went unwritten.
  void Fail(std::exception_ptr failure) {
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::move(failure);
    }
    stop_.store(true, std::memory_order_relaxed);
  }

  // On the writer thread: each segment in the order of the data, once its
  // worker is done with it; after a failure the rest only go back unwritten.
  // A segment goes back to the free ones as soon as it is written, so that the
  // calling thread can read the next one without first taking its turn to
  // report. It ends when the calling thread says that no more segments come.
  void Write() {
    std::unique_lock lock(mutex_);
    for (;;) {
      codedSignal_.wait(lock, [this] { return (!toWrite_.empty() && toWrite_.front()->coded) || closing_; });
      if (toWrite_.empty() || !toWrite_.front()->coded) return;  // closing, and every worker is done
      TSegment& segment = *toWrite_.front();
      toWrite_.pop_front();
      bool written = false;
      if (segment.codedWell && !stop_.load(std::memory_order_relaxed)) {
        lock.unlock();
        try {
          dest_.WriteAt(segment.data.data(), segment.size, segment.offset);
          WriteBack(segment.offset, segment.size);
          written = true;
        } catch (...) {
          Fail(std::current_exception());
        }
        lock.lock();
      }
      if (written)
        written_ += segment.size;
      else
        unwritten_ = true;
      free_.push_back(&segment);
      finished_.notify_all();
    }
  }

  // The output is flushed before it takes the destination's place; the disk
  // works on what is written meanwhile, a few segments at a time.
  void WriteBack(std::int64_t offset, std::int64_t size) {
    static constexpr std::int64_t Batch = std::int64_t{4} << 20;
    if (behindTo_ != offset) {
      if (behindTo_ > behindFrom_) dest_.StartWriteBack(behindFrom_, behindTo_ - behindFrom_);
      behindFrom_ = offset;
    }
    behindTo_ = offset + size;
    if (behindTo_ - behindFrom_ < Batch) return;
    dest_.StartWriteBack(behindFrom_, behindTo_ - behindFrom_);
    behindFrom_ = behindTo_;
  }

  // Waits for a segment to reuse, reporting what is written meanwhile.
  TSegment& FreeSegment() {
    for (;;) {
      ReportFinished();
      {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
          TSegment* segment = free_.front();
          free_.pop_front();
          return *segment;
        }
      }
      WaitForWriter([this] { return !free_.empty(); });
    }
  }

  void Release(TSegment& segment) {
    std::lock_guard lock(mutex_);
    free_.push_back(&segment);
  }

  // Reports the written bytes a chunk at a time, in order, from this thread,
  // outside the lock; once a segment was not written, the run ends with the
  // failure that stopped it.
  void ReportFinished() {
    std::int64_t written;
    bool unwritten;
    {
      std::lock_guard lock(mutex_);
      written = written_;
      unwritten = unwritten_;
    }
    while (reported_ < written) {
      reported_ += std::min(TProtection::ChunkSize, written - reported_);
      TProtection::NotifyProgress(&owner_, reported_, total_);
    }
    if (!unwritten) return;
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    throw EProtection("A part of the data was not coded");
  }

  // Waits until the writer has news for the calling thread (bytes to
  // report, a failure) or Ready holds. A signal handler cannot wake this
  // thread, so the wait is cut short regularly to look for a cancellation.
  template <class Ready>
  void WaitForWriter(Ready ready) {
    {
      std::unique_lock lock(mutex_);
      finished_.wait_for(lock, PollInterval, [&] { return written_ > reported_ || unwritten_ || ready(); });
    }
    CheckCancel();
  }

  // Every segment is back: none is being read, coded or written.
  bool AllFinished() const { return free_.size() == segments_.size(); }

  void Drain() {
    for (;;) {
      ReportFinished();
      {
        std::lock_guard lock(mutex_);
        if (AllFinished()) break;
      }
      WaitForWriter([this] { return AllFinished(); });
    }
    ReportFinished();
  }

  // Once every worker is done: the writer finishes what is queued and ends.
  void StopWriter() noexcept {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    codedSignal_.notify_one();
    writer_.join();
  }

  // The run fails: the workers stop at their next chunk and the writer at
  // its next segment, and all are waited for, so no thread touches the
  // buffers or the destination afterwards.
  void Abandon() noexcept {
    stop_.store(true, std::memory_order_relaxed);
    try {
      pool_.Wait();
    } catch (...) {
      // Code catches everything; the failure in flight is the one to report.
    }
    StopWriter();
  }

  TProtection& owner_;
  TParallelRun& run_;
  TFileStream& dest_;
  const std::int64_t total_;
  const std::int64_t segmentSize_;
  std::int64_t reported_ = 0;
  // Written bytes [behindFrom_, behindTo_) whose write-back is not started
  // yet; the writer's own.
  std::int64_t behindFrom_ = 0;
  std::int64_t behindTo_ = 0;

  std::vector<std::unique_ptr<TSegment>> segments_;
  std::mutex mutex_;
  std::condition_variable codedSignal_;  // to the writer: a segment is coded, or the run closes
  std::condition_variable finished_;     // to the calling thread: a segment is written
  std::deque<TSegment*> free_;
  std::deque<TSegment*> toWrite_;  // in the order of the data, until written
  std::int64_t written_ = 0;        // bytes written, from the first on
  bool unwritten_ = false;          // a segment was not written
  bool closing_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> stop_{false};
  std::thread writer_;
  TThreadPool pool_;  // last: its workers are joined before the rest goes
};

}  // namespace

TParallelSettings ParallelSettings() noexcept {
  std::lock_guard lock(settingsMutex);
  return settings;
}

void SetParallelSettings(const TParallelSettings& value) noexcept {
  std::lock_guard lock(settingsMutex);
  settings = value;
}

unsigned UsableProcessors() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned ParallelThreads() noexcept {
  const unsigned threads = ParallelSettings().Threads;
  const unsigned all = threads != 0 ? threads : UsableProcessors();
  return threadShare == NoShare ? all : std::clamp(threadShare, 1u, all);
}

TParallelThreadShare::TParallelThreadShare(unsigned threads) noexcept : previous_(threadShare) {
  threadShare = threads == NoShare ? NoShare - 1 : threads;
}

TParallelThreadShare::~TParallelThreadShare() { threadShare = previous_; }

std::int64_t CodeInParallel(TProtection& owner, TParallelRun& run, TFileStream& source, TFileStream& dest,
                            std::int64_t writePos, std::int64_t dataSize, std::int64_t total, unsigned threads) {
  const std::int64_t chunk = TProtection::ChunkSize;
  const std::int64_t segmentSize = std::max(ParallelSettings().SegmentSize / chunk, std::int64_t{1}) * chunk;
  // No more workers than segments, nor than processors to run them: a
  // worker beyond those only takes turns with the others, and the segments
  // it holds wait longer in memory.
  const std::int64_t segments = (dataSize + segmentSize - 1) / segmentSize;
  const unsigned most = std::min(std::max(threads, 1u), UsableProcessors());
  threads = static_cast<unsigned>(std::clamp<std::int64_t>(segments, 1, most));
  TParallelCoding coding(owner, run, dest, total, threads, segmentSize, dataSize);
  return coding.Run(source, writePos, dataSize);
}

}  // namespace vexo
