#include "protection/thread_pool.h"

#include <utility>

namespace vexo {

TThreadPool::TThreadPool(unsigned threads) {
  workers_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
}

TThreadPool::~TThreadPool() {
  // Each jthread asks its worker to stop, which wakes it, and joins it.
  workers_.clear();
}

void TThreadPool::Submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TThreadPool::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TThreadPool::Work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A stop is honoured only once the queue is empty: queued tasks still run.
    wake_.wait(lock, stop, [this] { return !tasks_.empty(); });
    if (tasks_.empty()) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    task = nullptr;  // what the task holds is released outside the lock
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (--running_ == 0 && tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace vexo
