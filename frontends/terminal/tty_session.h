// The controlling terminal while the show runs in it: raw input, alternate screen, hidden cursor,
// and input and output that never block.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace outro {

struct TerminalSize {
  int columns = 80, rows = 25;
  int pixel_width = 0, pixel_height = 0;  // 0 when the terminal does not say
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The size a terminal reports, made usable: no size (0x0) counts as 80x25, and pixel sizes that
// give implausible cells (under 2x4 or over 128x256 pixels) count as not reported.
TerminalSize usable_size(int columns, int rows, int pixel_width, int pixel_height);

// Takes the terminal with take() and gives it back with give_back() or destruction, so that every
// way out (an exception included) restores it. Reads and writes go through file descriptions of
// its own, opened non-blocking, so that nothing else sharing the terminal sees a changed mode.
class TtySession {
 public:
  // `output_fd` is a terminal (the caller has checked); keys are read from `input_fd` when that
  // is a terminal too. Without `escapes` (a terminal without cursor addressing) nothing but the
  // input mode changes.
  TtySession(int input_fd, int output_fd, bool escapes);
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  // Raw, unechoed input (Ctrl+C and Ctrl+Z arrive as bytes); the alternate screen, hidden cursor
  // and no line wrap, on a cleared screen. Again after a stop, whatever the shell did meanwhile.
  void take();
  // Leaves the alternate screen, shows the cursor, turns line wrap back on, restores the input
  // mode, then writes `after` (plain lines for the normal screen). Does nothing unless taken.
  void give_back(std::string_view after);
  bool taken() const { return taken_; }

  // Writes what the terminal takes at once: the number of bytes taken, or -1 when it is gone.
  long write_some(std::string_view bytes);
  // Writes `bytes` whole, waiting at most `timeout_ms` for the terminal; whether all were taken.
  bool write_within(std::string_view bytes, int timeout_ms);
  int output_fd() const { return output_fd_; }

  // Bytes typed since the last call (never blocks, whatever the terminal's mode); empty when the
  // input is no terminal.
  std::string read_available();
  // Whether keys can be read at all: the input is a terminal.
  bool reads_keys() const { return input_fd_ >= 0; }
  // The terminal's input, for waiting on keys (-1 when it is no terminal).
  int input_fd() const { return input_fd_; }
  TerminalSize size() const;
  // The terminal's suspend character (normally Ctrl+Z), or -1 when it has none.
  int suspend_character() const { return suspend_character_; }

 private:
  int input_fd_ = -1;  // ours and non-blocking, or the shared one; -1 when the input is no terminal
  int shared_input_fd_;
  int output_fd_ = -1;  // ours, non-blocking
  int shared_output_fd_;
  int restore_output_flags_ = -1;  // the shared description's flags, when ours could not be opened
  bool escapes_;
  bool taken_ = false;
  bool have_saved_input_ = false;
  termios saved_input_{};
  int suspend_character_ = -1;
};

}  // namespace outro
