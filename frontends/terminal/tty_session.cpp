// Terminal modes through termios and the usual DEC private modes (1049 alternate screen, 25 cursor,
// 7 line wrap); non-blocking file descriptions of the terminal device itself.
#include "frontends/terminal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace outro {

namespace {

// No line wrap while running, so that a row ending in the last column never scrolls the screen.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The alternate screen is cleared, the cursor put home, before it is left: a terminal that has no
// alternate screen (GNU screen by default) then gets the final lines on a clear screen from its
// top, not wherever the last picture left the cursor.
constexpr std::string_view kLeave = "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";
// How long the terminal may take to accept the mode changes (and, when it is given back, the final
// lines too) before the program goes on without: a terminal that does not read never holds it.
constexpr int kModeTimeoutMs = 150;

// A file description of the terminal behind `fd` of its own, non-blocking; -1 when there is none.
int open_own(int fd, int access) {
  const char* name = ttyname(fd);
  if (!name) return -1;
  return ::open(name, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool plausible_cell(int pixels, int cells, int least, int most) {
  if (pixels <= 0) return false;
  const int cell = pixels / cells;
  return cell >= least && cell <= most;
}

}  // namespace

TerminalSize usable_size(int columns, int rows, int pixel_width, int pixel_height) {
  TerminalSize size;
  if (columns <= 0 || rows <= 0) return size;
  size.columns = columns;
  size.rows = rows;
  if (plausible_cell(pixel_width, columns, 2, 128) && plausible_cell(pixel_height, rows, 4, 256)) {
    size.pixel_width = pixel_width;
    size.pixel_height = pixel_height;
  }
  return size;
}

TtySession::TtySession(int input_fd, int output_fd, bool escapes)
    : shared_input_fd_(input_fd), shared_output_fd_(output_fd), escapes_(escapes) {
  output_fd_ = open_own(output_fd, O_WRONLY);
  if (output_fd_ < 0) {
    // No device name to open: make the shared description non-blocking while the show runs.
    output_fd_ = output_fd;
    restore_output_flags_ = fcntl(output_fd, F_GETFL);
    if (restore_output_flags_ >= 0) fcntl(output_fd, F_SETFL, restore_output_flags_ | O_NONBLOCK);
  }
  if (isatty(input_fd) && tcgetattr(input_fd, &saved_input_) == 0) {
    have_saved_input_ = true;
    input_fd_ = open_own(input_fd, O_RDONLY);
    if (input_fd_ < 0) input_fd_ = input_fd;  // read only what poll says is there
    if (saved_input_.c_cc[VSUSP] != _POSIX_VDISABLE) suspend_character_ = saved_input_.c_cc[VSUSP];
  }
}

TtySession::~TtySession() {
  give_back("");
  if (input_fd_ >= 0 && input_fd_ != shared_input_fd_) ::close(input_fd_);
  if (restore_output_flags_ >= 0) {
    fcntl(shared_output_fd_, F_SETFL, restore_output_flags_);
  } else if (output_fd_ != shared_output_fd_) {
    ::close(output_fd_);
  }
}

void TtySession::take() {
  taken_ = true;
  if (have_saved_input_) {
    termios raw = saved_input_;
    // Keys arrive at once and unechoed; Ctrl+C arrives as a byte (the console's break request).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd_, TCSANOW, &raw);
  }
  if (escapes_) write_within(kEnter, kModeTimeoutMs);
}

void TtySession::give_back(std::string_view after) {
  if (!taken_) return;
  taken_ = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kModeTimeoutMs);
  const auto left_ms = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
  };
  if (escapes_) write_within(kLeave, left_ms());
  if (have_saved_input_) tcsetattr(input_fd_, TCSANOW, &saved_input_);
  write_within(after, left_ms());
}

long TtySession::write_some(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const ssize_t written = ::write(output_fd_, bytes.data(), bytes.size());
  if (written >= 0) return written;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;  // the terminal is gone
}

bool TtySession::write_within(std::string_view bytes, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!bytes.empty()) {
    const long written = write_some(bytes);
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (bytes.empty()) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd out{output_fd_, POLLOUT, 0};
    poll(&out, 1, static_cast<int>(left.count()));
  }
  return true;
}

std::string TtySession::read_available() {
  std::string bytes;
  if (input_fd_ < 0) return bytes;
  char buffer[256];
  // Never waits: a signal, no input, or a terminal in canonical mode without a whole line all
  // end the loop.
  for (;;) {
    pollfd in{input_fd_, POLLIN, 0};
    if (input_fd_ == shared_input_fd_ && poll(&in, 1, 0) != 1) return bytes;
    const ssize_t got = ::read(input_fd_, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

TerminalSize TtySession::size() const {
  winsize ws{};
  if (ioctl(output_fd_, TIOCGWINSZ, &ws) != 0) return TerminalSize{};
  return usable_size(ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
}

}  // namespace outro
