#include "cli/coding_batch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "cli/progress.h"
#include "cli/shown_names.h"
#include "protection/cancel.h"
#include "protection/parallel_coding.h"

namespace vexo::cli {

namespace {

constexpr auto WatchInterval = std::chrono::milliseconds(100);

enum class TOutcome : std::uint8_t { NotStarted, Coded, Failed, Stopped };

// The bytes that the run coding a file on this thread has reported so far;
// none on a thread that codes no file of the call.
thread_local std::int64_t* fileReported = nullptr;

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

class TBatch {
 public:
  TBatch(const TCipher* keyed, const TFilePlan& plan, const TBatchSettings& settings)
      : keyed_(keyed), plan_(plan), settings_(settings), order_(LargestFirst(plan.Jobs)),
        outcomes_(plan.Jobs.size(), TOutcome::NotStarted), bar_(STDERR_FILENO, "") {
    for (const auto& job : plan.Jobs) totalBytes_ += job.Size;
  }

  int Run() {
    if (order_.empty()) return Finish();
    // Each file is coded by one worker. What the workers leave of the thread
    // budget (-j, or one per processor thread) is shared evenly by the files'
    // own parallel decryption, so that the threads of the call never exceed
    // it: many files keep every thread busy with files, and the few large
    // ones of a short call still decrypt on threads of their own. The
    // workers are threads of the call's own, not a pool's, so that a signal
    // can be sent to each of them (see Watch).
    const unsigned budget = ParallelThreads();
    const unsigned hardware = UsableProcessors();
    const auto workers = static_cast<unsigned>(std::min<std::size_t>({budget, hardware, order_.size()}));
    // A file's parallel decryption has its coding threads and one that
    // writes its output; with fewer than three threads left to it, the
    // file is decrypted by its worker alone.
    const unsigned left = (budget - workers) / workers;
    const unsigned share = left >= 3 ? left - 1 : 1;
    running_ = workers;
    Draw();  // the clock of the rate starts now
    {
      TProgressScope progress(settings_.Progress ? ProgressReceiver() : TProgressEvent{});
      std::vector<std::jthread> threads;
      threads.reserve(workers);
      for (unsigned i = 0; i < workers; ++i) threads.emplace_back([this, share] { Work(share); });
      Watch(threads);
    }
    return Finish();
  }

 private:
  static std::vector<std::size_t> LargestFirst(const std::vector<TFileJob>& jobs) {
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return jobs[a].Size > jobs[b].Size; });
    return order;
  }

  // Called on the thread that runs a file's coding (a parallel run reports
  // from there too), so each file's count has one writer.
  TProgressEvent ProgressReceiver() {
    return [this](TObject*, std::int64_t current, std::int64_t maximal) {
      if (fileReported == nullptr || maximal == 0 || current <= *fileReported) return;
      bytesDone_.fetch_add(current - *fileReported, std::memory_order_relaxed);
      *fileReported = current;
    };
  }

  void Work(unsigned share) {
    TParallelThreadShare threads(share);
    while (CancelRequest() == 0) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= order_.size()) break;
      Code(order_[next]);
    }
    {
      std::lock_guard lock(stateMutex_);
      --running_;
    }
    finished_.notify_all();
  }

  void Code(std::size_t index) {
    const TFileJob& job = plan_.Jobs[index];
    std::int64_t reported = 0;
    fileReported = &reported;
    TOutcome outcome = TOutcome::Failed;
    try {
      {
        std::lock_guard lock(directoryMutex_);
        MakeOutputDirectory(plan_.Directories, job.Directory);
      }
      // A copy of the cipher per file: the file starts from the key state
      // as a run of its own would, whatever the cipher keeps from run to run.
      const auto run = settings_.Records->Prepare(*keyed_, job.Input, job.Output);
      run.Cipher->ProcessFile(job.Input, job.Output, settings_.Encrypt ? actEncode : actDecode, run.Watch.get());
      outcome = TOutcome::Coded;
      if (const auto failure = settings_.Records->Finished(run, job.InPlace);
          failure && settings_.Verbosity != TVerbosity::Quiet)
        Say("Warning: " + *failure);
    } catch (const ECancelled& e) {
      outcome = TOutcome::Stopped;
      // A file written directly says how far it got; any other is as it was.
      if (!e.OutputUnchanged) Say(FailureMessage(e.what(), job));
    } catch (const std::exception& e) {
      Say(FailureMessage(e.what(), job));
    }
    fileReported = nullptr;
    // The file counts whole towards the progress, coded or not.
    if (job.Size > reported) bytesDone_.fetch_add(job.Size - reported, std::memory_order_relaxed);
    outcomes_[index] = outcome;
    if (outcome != TOutcome::Coded) return;
    filesDone_.fetch_add(1, std::memory_order_relaxed);
    if (settings_.Verbosity == TVerbosity::Verbose) Say(CodedLine(job));
  }

  // Every message names its file.
  static std::string FailureMessage(const std::string& what, const TFileJob& job) {
    std::string text = WithShownNames(what, {job.Input, job.Output});
    if (what.find(job.Input) == std::string::npos && what.find(job.Output) == std::string::npos)
      text = ShownName(job.Input) + ": " + text;
    return text;
  }

  std::string CodedLine(const TFileJob& job) const {
    const std::string verb = settings_.Encrypt ? "encrypted " : "decrypted ";
    if (job.InPlace) return verb + ShownName(job.Input) + " in place";
    return verb + ShownName(job.Input) + " -> " + ShownName(job.Output);
  }

  // The one place that writes standard error while the workers run: a
  // message takes the progress line's place, which the next drawing puts
  // back under it.
  void Say(const std::string& text) {
    std::lock_guard lock(outputMutex_);
    bar_.Clear();
    std::fprintf(stderr, "vexo-cli: %s\n", text.c_str());
  }

  void Draw() {
    if (!settings_.Progress) return;
    std::lock_guard lock(outputMutex_);
    bar_.SetLabel(std::string(settings_.Encrypt ? "encrypted " : "decrypted ") +
                  std::to_string(filesDone_.load(std::memory_order_relaxed)) + " of " +
                  Plural(order_.size(), "file", "files"));
    bar_.Update(bytesDone_.load(std::memory_order_relaxed), totalBytes_ > 0 ? totalBytes_ : -1);
  }

  // Draws the progress until the workers are done. A signal handler stops
  // the runs at their next chunk, but it runs on one thread only: a worker
  // that waits in a read of a pipe is woken by the same signal, sent to it
  // again until it has stopped.
  void Watch(std::vector<std::jthread>& threads) {
    for (bool running = true; running;) {
      {
        std::unique_lock lock(stateMutex_);
        finished_.wait_for(lock, WatchInterval, [this] { return running_ == 0; });
        running = running_ > 0;
      }
      Draw();
      if (const int signal = CancelRequest(); signal != 0 && running)
        for (auto& thread : threads) ::pthread_kill(thread.native_handle(), signal);
    }
  }

  int Finish() {
    Draw();
    {
      std::lock_guard lock(outputMutex_);
      bar_.Finish();
    }
    const std::size_t coded = filesDone_.load();
    const std::size_t failed =
        settings_.FailedBefore + static_cast<std::size_t>(std::count(outcomes_.begin(), outcomes_.end(), TOutcome::Failed));
    const std::string verb = settings_.Encrypt ? " encrypted" : " decrypted";
    std::string summary = Plural(coded, "file", "files") + verb;
    if (const int signal = CancelRequest(); signal != 0) {
      const std::size_t all = order_.size() + settings_.FailedBefore;
      summary = "interrupted: " + std::to_string(coded) + " of " + Plural(all, "file", "files") + verb;
      if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
      Say(summary + "; the others are as they were");
      return 128 + signal;
    }
    if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
    if (settings_.NotReplaced > 0) summary += ", " + std::to_string(settings_.NotReplaced) + " not replaced";
    const bool complete = failed == 0 && settings_.NotReplaced == 0;
    if (!complete || settings_.Verbosity == TVerbosity::Verbose) Say(summary);
    return complete ? 0 : 1;
  }

  const TCipher* keyed_;
  const TFilePlan& plan_;
  const TBatchSettings settings_;
  const std::vector<std::size_t> order_;  // indices of plan_.Jobs, the largest file first
  std::vector<TOutcome> outcomes_;        // each written by the worker of its file, read after the workers are joined
  std::int64_t totalBytes_ = 0;

  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> filesDone_{0};
  std::atomic<std::int64_t> bytesDone_{0};

  std::mutex stateMutex_;
  std::condition_variable finished_;
  unsigned running_ = 0;  // workers still at work, guarded by stateMutex_

  std::mutex directoryMutex_;
  std::mutex outputMutex_;  // standard error and the progress line
  TProgressBar bar_;
};

}  // namespace

int CodeFiles(const TCipher* keyed, const TFilePlan& plan, const TBatchSettings& settings) {
  TBatch batch(keyed, plan, settings);
  return batch.Run();
}

}  // namespace vexo::cli
