// The host's termination, interrupt, resize and job-control signals, recorded for the live front
// ends to act on.
#pragma once

#include <csignal>

#include "host/posix/signal_wake.h"

namespace outro {

// While an object lives, SIGINT, SIGTERM, SIGHUP and SIGWINCH (and, for a front end that does its
// own job control, SIGTSTP and SIGCONT) only set a flag, interrupt a sleep and wake a wait on a
// file; the previous handlers come back when it is destroyed. One object at a time.
class HostSignals {
 public:
  explicit HostSignals(bool job_control = false);
  ~HostSignals();
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;

  // Whether `signal` arrived since the last call for it; clears it.
  bool take(int signal);
  // Whether SIGTERM or SIGHUP arrived (not cleared): the host wants the program to end.
  bool termination_requested() const;
  // Whether `signal` arrived since it was last taken (not cleared).
  bool pending(int signal) const;
  // Wakes waits on files (wait_readable) when a signal arrives.
  const SignalWake& wake() const { return wake_; }

  // Stops the whole process as SIGTSTP does by default, and returns once it has been continued.
  void stop_process();

  // Blocks the recorded signals in the calling thread, so that they reach the show's thread.
  static void block_in_this_thread();

 private:
  static constexpr int kCount = 6;
  SignalWake wake_;  // made before the handlers that write to it are installed
  int handled_ = 0;  // the first `handled_` signals of the list are recorded
  struct sigaction saved_[kCount] {};
};

}  // namespace outro
