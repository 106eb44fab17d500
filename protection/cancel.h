// Stopping a coding run from outside, typically from a signal handler. A
// request is honoured at the next chunk, and when a blocked open, read or
// write is interrupted by a signal, by raising ECancelled.
#pragma once

#include "errors.h"

namespace vexo {

class ECancelled : public EProtection {
 public:
  explicit ECancelled(int signal) : EProtection("Interrupted"), Signal(signal) {}
  int Signal;  // what asked for the stop: a signal number, or another non-zero value
  // False once a run has written into its destination directly: the
  // destination then holds part of the coded data (the message says how much).
  bool OutputUnchanged = true;
};

// Async-signal-safe: only stores Signal (non-zero).
void RequestCancel(int signal) noexcept;
void ClearCancel() noexcept;
// The pending request, 0 when there is none.
int CancelRequest() noexcept;
// Raises ECancelled when a request is pending.
void CheckCancel();
// Waits until Fd (a pipe, a terminal, a device) has data or its end to read,
// raising ECancelled when a request comes meanwhile. A signal that arrives
// after the last check but before a blocking read begins interrupts nothing,
// so a plain read would wait for data that may never come; the wait here
// looks at the request a few times a second.
void WaitToRead(int fd);

}  // namespace vexo
