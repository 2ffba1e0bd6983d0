// The terminal front end: text screens as characters, graphics screens as chafa pictures, keys from
// raw standard input, Ctrl+C as the console's break request.
#include "frontends/terminal/terminal_front_end.h"

#include <unistd.h>

#include <csignal>

#include "frontends/host_signals.h"
#include "frontends/real_time.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/text_cells.h"
#include "frontends/terminal/tty_session.h"

extern char** environ;

namespace outro {

namespace {

// Pictures cost the terminal far more than text: graphics screens are looked at (and drawn when
// changed) at most this many times per second.
constexpr Nanos kPictureInterval{kNanosPerSecond / 20};
constexpr char kCtrlC = 0x03;
// Synchronized output: terminals that know it show each frame whole; others ignore it.
constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";

class TerminalFrontEnd final : public LiveFrontEnd {
 public:
  TerminalFrontEnd() : tty_(STDIN_FILENO, STDOUT_FILENO), pictures_(environ), size_(tty_.size()) {}

  Nanos now() override { return clock_.now(); }

  void poll_keys(Keyboard& keyboard) override {
    if (signals_.termination_requested()) throw HostQuit{};
    // A SIGINT comes from Ctrl+C when the input is no terminal, or from kill: a break request too.
    if (signals_.take(SIGINT)) keyboard.request_break();
    for (const char byte : tty_.read_available()) {
      if (byte == kCtrlC) {
        keyboard.request_break();
        continue;
      }
      KeyPress key;
      key.ascii = static_cast<std::uint8_t>(byte);
      keyboard.key_pressed(key);
    }
  }

  void present(const FinishedFrame& frame) override {
    const Nanos t = now();
    if (signals_.take(SIGWINCH)) follow_resize();
    unshown_ |= frame.changed();
    const bool text = frame.mode() == BiosMode::text80x25;
    if (!text) {
      if (t - last_picture_check_ < kPictureInterval) return;
      last_picture_check_ = t;
    }
    if (!unshown_) return;
    unshown_ = false;

    // The painter writes only the rows that differ: a change of the cursor, which is not drawn,
    // writes nothing.
    std::string out(kBeginFrame);
    if (frame.mode() != shown_mode_ || clear_) {
      out += "\x1b[0m\x1b[2J";
      out += pictures_.clear_images();
      painter_.forget();
      shown_mode_ = frame.mode();
      clear_ = false;
    }
    if (text) {
      painter_.paint(text_cell_rows(frame, size_), out);
    } else {
      painter_.paint(pictures_.draw(frame.picture(), size_), out);
    }
    if (out.size() == kBeginFrame.size()) return;  // only the hidden cursor moved
    out += kEndFrame;
    tty_.write(out);
  }

  void sleep_until(Nanos t) override {
    clock_.sleep_until(t);
    if (signals_.termination_requested()) throw HostQuit{};
  }

  bool holds_final_screen() const override { return false; }

  void finish(const FinishedFrame& final_screen) override {
    tty_.close(final_screen.mode() == BiosMode::text80x25 ? final_text_lines(final_screen) : "");
  }

 private:
  void follow_resize() {
    const TerminalSize size = tty_.size();
    if (size == size_) return;
    size_ = size;
    unshown_ = true;
    clear_ = true;
    last_picture_check_ = Nanos(-kPictureInterval);
  }

  RealTime clock_;
  HostSignals signals_;  // before the terminal is taken, so that a signal meanwhile is not lost
  TtySession tty_;
  PictureCells pictures_;
  TerminalSize size_;
  RowPainter painter_;
  BiosMode shown_mode_ = BiosMode::text80x25;
  bool clear_ = true;
  bool unshown_ = true;  // a frame changed since the terminal was last drawn
  Nanos last_picture_check_{-kPictureInterval};
};

}  // namespace

HostResult<std::unique_ptr<LiveFrontEnd>> open_terminal_front_end() {
  if (!isatty(STDOUT_FILENO)) return HostError{"standard output is not a terminal"};
  return std::unique_ptr<LiveFrontEnd>(std::make_unique<TerminalFrontEnd>());
}

}  // namespace outro
