// posix_openpt, and a reader thread that drains the master side.
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace outro::testing {

// Opens a pseudo-terminal pair and collects what is written to its slave side, either on the
// caller's thread until output pauses or on a reader thread that fills output_ under mutex_. The
// reader ends by itself once read fails because no slave descriptor is open, so close_slave has to
// come before wait_until_read. Otherwise the destructor ends it through stop_.
PseudoTerminal::PseudoTerminal(std::optional<winsize> size) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  if (slave_ >= 0 && size) ioctl(slave_, TIOCSWINSZ, &*size);
}

PseudoTerminal::~PseudoTerminal() {
  // The thread is joined before master_ is closed, since it polls and reads that descriptor; it
  // notices stop_ within one 100 ms poll.
  close_slave();
  if (reader_.joinable()) {
    stop_ = true;
    reader_.join();
  }
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::close_slave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

std::string PseudoTerminal::read_master() const {
  std::string bytes;
  pollfd ready{master_, POLLIN, 0};
  char buffer[4096];
  while (poll(&ready, 1, 200) > 0) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void PseudoTerminal::start_reading(std::string answer) {
  reader_ = std::thread([this, answer = std::move(answer)] {
    constexpr std::string_view kAskAttributes = "\x1b[c";
    char buffer[65536];
    std::size_t looked_at = 0;  // where the next question may start
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      // A timeout only leads back to the check of stop_; a poll error falls through to read.
      if (poll(&ready, 1, 100) == 0) continue;
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: no slave side is open any more
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(got));
      if (answer.empty()) continue;
      for (std::size_t at = output_.find(kAskAttributes, looked_at); at != std::string::npos;
           at = output_.find(kAskAttributes, looked_at)) {
        looked_at = at + kAskAttributes.size();
        if (write(master_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
      }
      // Keeps the last two bytes for the next search, as a question may be split between reads:
      // after 10 bytes without one, looked_at is 8, so ESC [ at 8 and 9 is found when c arrives.
      // The max stops it from moving back into a question already passed.
      looked_at = std::max(looked_at, output_.size() - std::min(output_.size(), kAskAttributes.size() - 1));
    }
    done_ = true;
  });
}

bool PseudoTerminal::wait_until_read() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done_) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string PseudoTerminal::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

}  // namespace outro::testing
