#include "protection/cancel.h"

#include <csignal>

namespace vexo {

namespace {

volatile std::sig_atomic_t pendingRequest = 0;

}  // namespace

void RequestCancel(int signal) noexcept { pendingRequest = signal; }

void ClearCancel() noexcept { pendingRequest = 0; }

int CancelRequest() noexcept { return pendingRequest; }

void CheckCancel() {
  if (const int signal = pendingRequest; signal != 0) throw ECancelled(signal);
}

}  // namespace vexo
