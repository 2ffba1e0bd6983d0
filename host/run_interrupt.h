// SIGINT, SIGTERM and SIGHUP during a run that writes files: recorded as they arrive, acted on
// between frames, so that unwinding removes what was not finished.
#pragma once

#include <csignal>

#include "host/posix/signal_wake.h"

namespace outro {

// Thrown where a run notices the signal; unwinding stops ffmpeg and removes the outputs.
struct Interrupted {
  int signal;
};

// While an object lives, the first of the signals is recorded, interrupts a blocking call (no
// SA_RESTART) and wakes a wait on a file (wait_readable); a second of the same kind takes its default action, so that a
// run blocked where it cannot look (a read from a FIFO that never comes) still ends. One object at a time.
class RunInterrupt {
 public:
  RunInterrupt();
  ~RunInterrupt();
  RunInterrupt(const RunInterrupt&) = delete;
  RunInterrupt& operator=(const RunInterrupt&) = delete;

  // The first of the signals to arrive, or 0.
  int signal() const;
  // Throws Interrupted once one of the signals has arrived.
  void check() const {
    if (const int received = signal()) throw Interrupted{received};
  }
  // Waits until `fd` can be read; throws Interrupted once one of the signals has arrived.
  void wait_readable(int fd) const;

 private:
  SignalWake wake_;  // made before the handlers that write to it are installed
  struct sigaction saved_[3]{};
};

}  // namespace outro
