// The host's requests to stop during a run that writes files (SIGINT, SIGTERM and SIGHUP; on
// Windows Ctrl+C, Ctrl+Break and the console's closing): recorded as they arrive, acted on between
// frames, so that unwinding removes what was not finished.
#pragma once

#include <memory>
#include <string>

namespace outro {

// Thrown where a run notices the request; unwinding stops ffmpeg and removes the outputs.
struct Interrupted {
  int signal;  // SIGINT, SIGTERM, SIGHUP (or Windows' SIGBREAK)
};

// While an object lives, the first of the requests is recorded, interrupts a blocking call and
// wakes a wait on a file (wait_readable); a second of the same kind takes its default action, so
// that a run blocked where it cannot look (a read from a FIFO that never comes) still ends. One
// object at a time.
class RunInterrupt {
 public:
  RunInterrupt();
  ~RunInterrupt();
  RunInterrupt(const RunInterrupt&) = delete;
  RunInterrupt& operator=(const RunInterrupt&) = delete;

  // The first of the requests to arrive (its signal number), or 0.
  int signal() const;
  // Throws Interrupted once one of the requests has arrived.
  void check() const {
    if (const int received = signal()) throw Interrupted{received};
  }
  // Waits until `fd` can be read; throws Interrupted once one of the requests has arrived.
  void wait_readable(int fd) const;
  // How the program's stop line names what stopped it: "SIGINT", or on Windows "Ctrl+C".
  static std::string name_of(int signal);

 private:
  struct Handlers;  // the system's own
  std::unique_ptr<Handlers> handlers_;
};

}  // namespace outro
