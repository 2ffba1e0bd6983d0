// Terminal modes through termios and the usual DEC private modes (1049 alternate screen, 25 cursor,
// 7 line wrap).
#include "frontends/terminal/tty_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace outro {

namespace {
// No line wrap while running, so that a row ending in the last column never scrolls the screen.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr std::string_view kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
}  // namespace

TtySession::TtySession(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
  if (isatty(input_fd_) && tcgetattr(input_fd_, &saved_input_) == 0) {
    termios raw = saved_input_;
    // Keys arrive at once and unechoed; Ctrl+C arrives as a byte (the console's break request).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    input_raw_ = tcsetattr(input_fd_, TCSANOW, &raw) == 0;
  }
  open_ = true;
  write(kEnter);
}

void TtySession::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(output_fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone; nothing more can be shown
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string TtySession::read_available() {
  std::string bytes;
  if (!input_raw_) return bytes;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(input_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

TerminalSize TtySession::size() const {
  winsize ws{};
  TerminalSize size;
  if (ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
    size.pixel_width = ws.ws_xpixel;
    size.pixel_height = ws.ws_ypixel;
  }
  return size;
}

void TtySession::close(std::string_view after) {
  if (!open_) return;
  open_ = false;
  write(kLeave);
  if (input_raw_) tcsetattr(input_fd_, TCSANOW, &saved_input_);
  write(after);
}

}  // namespace outro
