// The self-pipe of the signal handlers and the poll on it beside a file.
#include "host/posix/signal_wake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace outro {

namespace {

// A signal handler can reach nothing but process-wide state: the pipe's write end, or -1.
std::atomic<int> g_write_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

SignalWake::SignalWake() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;  // then waits see files alone, as before
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd.store(write_fd_, std::memory_order_relaxed);
}

SignalWake::~SignalWake() {
  if (write_fd_ < 0) return;
  g_write_fd.store(-1, std::memory_order_relaxed);
  ::close(write_fd_);
  ::close(read_fd_);
}

void SignalWake::drain() const {
  char bytes[64];
  while (read_fd_ >= 0 && ::read(read_fd_, bytes, sizeof bytes) > 0) {
  }
}

void SignalWake::notify() {
  const int fd = g_write_fd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const int saved = errno;                                      // the interrupted code may be about to read errno
  [[maybe_unused]] const ssize_t written = ::write(fd, "", 1);  // a full pipe is awake already
  errno = saved;
}

void wait_readable(int fd, const SignalWake& wake, const std::function<void()>& look) {
  for (;;) {
    wake.drain();
    look();
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake.fd(), POLLIN, 0}};
    const int ready = ::poll(fds, wake.fd() >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return;  // the read itself then says what is wrong
    if (ready > 0 && fds[0].revents != 0) return;
  }
}

}  // namespace outro
