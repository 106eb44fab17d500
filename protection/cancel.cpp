#include "protection/cancel.h"

#include <poll.h>

#include <atomic>
#include <cerrno>

namespace vexo {

namespace {

// Lock-free, so a signal handler may store it; atomic, so the worker threads
// of a parallel run read it without a race.
std::atomic<int> pendingRequest{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestCancel(int signal) noexcept { pendingRequest.store(signal, std::memory_order_relaxed); }

void ClearCancel() noexcept { pendingRequest.store(0, std::memory_order_relaxed); }

int CancelRequest() noexcept { return pendingRequest.load(std::memory_order_relaxed); }

void CheckCancel() {
  if (const int signal = CancelRequest(); signal != 0) throw ECancelled(signal);
}

void WaitToRead(int fd) {
  static constexpr int LookMilliseconds = 100;
  for (;;) {
    CheckCancel();
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, LookMilliseconds);
    // Ready, at its end or in error: the read that follows says which.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
  }
}

}  // namespace vexo
