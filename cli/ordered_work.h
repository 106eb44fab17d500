// Work on many items at once whose results are shown in the items' order:
// each item is worked on by the first free thread, and each result is handed
// over on the calling thread as soon as it and all results before it are
// there, so that what is printed reads as a serial run prints it.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "protection/parallel_coding.h"

namespace vexo::cli {

// One per processor the program may run on, without a count of its own
// (asked of the system call, not of /sys: a program started for an empty
// file's digest would spend longer opening that than on everything else).
inline unsigned WorkThreads(std::optional<unsigned> jobs) {
  if (jobs) return *jobs;
  return UsableProcessors();
}

// Work(i) for every i below Count, on up to Threads threads; Emit(i, result)
// in the order of i on the calling thread. A Work that raises stops the
// handing over at its item: what was emitted stays, the other threads stop
// taking items, and the exception reaches the caller. Work raises for
// failures of the program only; a failure that concerns an item is part of
// its result.
template <class TResult, class TWork, class TEmit>
void RunInOrder(std::size_t count, unsigned threads, TWork work, TEmit emit) {
  threads = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count));
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      TResult result = work(i);
      emit(i, result);
    }
    return;
  }
  struct TSlot {
    std::optional<TResult> Result;
    std::exception_ptr Failure;
  };
  std::vector<TSlot> slots(count);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const auto worker = [&] {
    for (std::size_t i; !stop && (i = next.fetch_add(1)) < count;) {
      TSlot slot;
      try {
        slot.Result.emplace(work(i));
      } catch (...) {
        slot.Failure = std::current_exception();
      }
      std::lock_guard lock(mutex);
      slots[i] = std::move(slot);
      done.notify_all();
    }
  };
  std::vector<std::jthread> workers;
  // The threads stop and are joined whatever happens below.
  struct TStopper {
    std::atomic<bool>& Stop;
    std::vector<std::jthread>& Workers;
    ~TStopper() {
      Stop = true;
      Workers.clear();
    }
  } stopper{stop, workers};
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(worker);
  for (std::size_t i = 0; i < count; ++i) {
    TSlot slot;
    {
      std::unique_lock lock(mutex);
      done.wait(lock, [&] { return slots[i].Result || slots[i].Failure; });
      slot = std::move(slots[i]);
    }
    if (slot.Failure) std::rethrow_exception(slot.Failure);
    emit(i, *slot.Result);
  }
}

// Items that read standard input take their turns in the items' order: the
// first such item reads it to its end, and the next ones get what is left,
// as a serial run gives them. Turn numbers are handed out in the order of the
// items, and RunInOrder takes items in that order, so every earlier turn is
// already being worked on while a later one waits.
class TStandardInputTurns {
 public:
  // Runs Read in turn Turn (0, 1, ... in item order).
  template <class TRead>
  auto InTurn(std::size_t turn, TRead read) {
    {
      std::unique_lock lock(mutex_);
      next_.wait(lock, [&] { return turn_ == turn; });
    }
    struct TPass {
      TStandardInputTurns& Turns;
      ~TPass() {
        std::lock_guard lock(Turns.mutex_);
        ++Turns.turn_;
        Turns.next_.notify_all();
      }
    } pass{*this};
    return read();
  }

 private:
  std::mutex mutex_;
  std::condition_variable next_;
  std::size_t turn_ = 0;
};

}  // namespace vexo::cli
