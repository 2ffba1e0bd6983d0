// SIGINT, SIGTERM and SIGHUP during a run that writes files: recorded as they arrive, acted on
// between frames, so that unwinding removes what was not finished.
#pragma once

#include "frontends/host_signals.h"

namespace outro {

// Thrown where a run notices the signal; unwinding stops ffmpeg and removes the outputs.
struct Interrupted {
  int signal;
};

class RunInterrupt {
 public:
  // The first of the signals to arrive, or 0; it is kept until the object goes.
  int signal();
  // Throws Interrupted once one of the signals has arrived.
  void check() {
    if (const int received = signal()) throw Interrupted{received};
  }

 private:
  HostSignals signals_;
  int signal_ = 0;
};

}  // namespace outro
