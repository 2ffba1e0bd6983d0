// A pseudo-terminal pair for code and programs under test: the slave side is the terminal they
// use, the master side what the test reads (on a thread of its own when a program must never find
// its output blocked) and types at.
#pragma once

#include <sys/ioctl.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace outro::testing {

class PseudoTerminal {
 public:
  // Of `size`, or of none at all (0x0) as a new pseudo-terminal is.
  explicit PseudoTerminal(std::optional<winsize> size = std::nullopt);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool opened() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  // The test's copy of the slave side is no longer needed (a child has its own).
  void close_slave();

  // What has been written to the terminal, read until none comes for 200 ms.
  std::string read_master() const;
  // Reads everything written from now on, on a thread, until the last slave side closes; with
  // `answer`, writes it back each time the primary device attributes are asked for (ESC [ c), as
  // a terminal answers what a program asks of it.
  void start_reading(std::string answer = {});
  // What the thread has read so far.
  std::string output() const;
  // Waits (at most 10 s) until the thread has read everything: no slave side is open any more.
  bool wait_until_read() const;

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  std::string output_;  // guarded by mutex_
};

}  // namespace outro::testing
