// A fixed set of worker threads that run submitted tasks in the order given.
// A task that raises does not end its worker: the first exception is kept
// and Wait hands it to the caller.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vexo {

class TThreadPool {
 public:
  explicit TThreadPool(unsigned threads);
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;
  // Runs the tasks still queued, then joins the workers.
  ~TThreadPool();

  void Submit(std::function<void()> task);
  // Blocks until every task submitted so far has run; then raises the first
  // exception a task raised, if any (once).
  void Wait();

  unsigned Threads() const noexcept { return static_cast<unsigned>(workers_.size()); }

 private:
  void Work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  std::size_t running_ = 0;
  std::exception_ptr failure_;
  std::vector<std::jthread> workers_;  // last: the workers go first
};

}  // namespace vexo
