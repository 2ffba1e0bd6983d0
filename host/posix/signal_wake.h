// A wake-up for waits on files: the signal handlers of the host write to a pipe that a wait polls
// beside its file, so that a signal is seen whether it came before the wait began or during it.
#pragma once

#include <functional>

namespace outro {

// While an object lives, notify() (async-signal-safe, for signal handlers) makes fd() readable
// until the next drain(). One object at a time.
class SignalWake {
 public:
  SignalWake();
  ~SignalWake();
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

  int fd() const { return read_fd_; }
  // Empties the pipe: done before looking at the signals' flags and then waiting.
  void drain() const;
  static void notify();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// Waits until `fd` can be read without blocking (data, its end, or an error to report). `look`
// runs first and after every signal; it throws when a signal is to end the wait.
void wait_readable(int fd, const SignalWake& wake, const std::function<void()>& look);

}  // namespace outro
