// SIGINT, SIGTERM and SIGHUP during a run that writes files: recorded as they arrive, acted on
// between frames, so that unwinding removes what was not finished.
#pragma once

#include <csignal>

namespace outro {

// Thrown where a run notices the signal; unwinding stops ffmpeg and removes the outputs.
struct Interrupted {
  int signal;
};

// While an object lives, the first of the signals is recorded and interrupts a blocking call
// (no SA_RESTART); a second of the same kind takes its default action, so that a run blocked where
// it cannot look (a read from a FIFO that never comes) still ends. One object at a time.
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

 private:
  struct sigaction saved_[3]{};
};

}  // namespace outro
