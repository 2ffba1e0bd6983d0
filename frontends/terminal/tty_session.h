// The controlling terminal while the show runs in it: raw input, alternate screen, hidden cursor.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace outro {

struct TerminalSize {
  int columns = 80, rows = 24;
  int pixel_width = 0, pixel_height = 0;  // 0 when the terminal does not say
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Takes the terminal on construction and gives it back on close() or destruction, whichever comes
// first, so that every way out (an exception included) restores it.
class TtySession {
 public:
  // `output_fd` is a terminal (the caller has checked); keys are read from `input_fd` when that
  // is a terminal too.
  TtySession(int input_fd, int output_fd);
  ~TtySession() { close(""); }
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  void write(std::string_view bytes);
  // Bytes typed since the last call (never blocks); empty when the input is no terminal.
  std::string read_available();
  TerminalSize size() const;

  // Leaves the alternate screen, shows the cursor, turns line wrap back on, restores the input
  // mode, then writes `after` (plain lines for the normal screen). Later calls do nothing.
  void close(std::string_view after);

 private:
  int input_fd_;
  int output_fd_;
  bool open_ = false;
  bool input_raw_ = false;
  termios saved_input_{};
};

}  // namespace outro
