// The host's termination, interrupt and resize signals, recorded for the live front ends to act on.
#pragma once

#include <csignal>

namespace outro {

// While an object lives, SIGINT, SIGTERM, SIGHUP and SIGWINCH only set a flag (and interrupt a
// sleep); the previous handlers come back when it is destroyed. One object at a time.
class HostSignals {
 public:
  HostSignals();
  ~HostSignals();
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;

  // Whether `signal` arrived since the last call for it; clears it.
  bool take(int signal);
  // Whether SIGTERM or SIGHUP arrived (not cleared): the host wants the program to end.
  bool termination_requested() const;

  // Blocks the recorded signals in the calling thread, so that they reach the show's thread.
  static void block_in_this_thread();

 private:
  struct sigaction saved_[4]{};
};

}  // namespace outro
