// The terminal front end: text screens as characters, graphics screens as chafa pictures, keys from
// raw standard input, Ctrl+C as the console's break request.
#include "frontends/terminal/terminal_front_end.h"

#include <unistd.h>

#include <csignal>

#include "frontends/host_signals.h"
#include "frontends/real_time.h"
#include "frontends/screen_change.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/text_cells.h"
#include "frontends/terminal/tty_session.h"

extern char** environ;

namespace outro {

namespace {

// Pictures cost the terminal far more than text: graphics screens are looked at (and drawn when
// changed) at most this many times per second.
constexpr Nanos kPictureInterval{1'000'000'000 / 20};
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

  void present(const Vga& vga) override {
    const Nanos t = now();
    if (signals_.take(SIGWINCH)) follow_resize();
    const bool text = vga.mode() == BiosMode::text80x25;
    if (!text) {
      if (t - last_picture_check_ < kPictureInterval) return;
      last_picture_check_ = t;
    }
    // Only what is drawn decides a redraw: no cursor, and the blink phase only when a cell blinks.
    const bool blink_on = !text || !has_blinking_cells(vga) || blink_phase_at(t, vga.mode()).blink_on;
    if (!tracker_.changed(vga, RenderPhase{false, blink_on})) return;

    std::string out(kBeginFrame);
    if (vga.mode() != shown_mode_ || clear_) {
      out += "\x1b[0m\x1b[2J";
      out += pictures_.clear_images();
      painter_.forget();
      shown_mode_ = vga.mode();
      clear_ = false;
    }
    if (text) {
      painter_.paint(text_cell_rows(vga, size_, blink_on), out);
    } else {
      render_indexed(vga, indexed_);
      painter_.paint(pictures_.draw(indexed_, size_), out);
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

  void finish(const Vga& final_screen) override {
    tty_.close(final_screen.mode() == BiosMode::text80x25 ? final_text_lines(final_screen) : "");
  }

 private:
  void follow_resize() {
    const TerminalSize size = tty_.size();
    if (size == size_) return;
    size_ = size;
    tracker_.invalidate();
    clear_ = true;
    last_picture_check_ = Nanos(-kPictureInterval);
  }

  RealTime clock_;
  HostSignals signals_;  // before the terminal is taken, so that a signal meanwhile is not lost
  TtySession tty_;
  PictureCells pictures_;
  TerminalSize size_;
  ScreenTracker tracker_;
  RowPainter painter_;
  IndexedFrame indexed_;
  BiosMode shown_mode_ = BiosMode::text80x25;
  bool clear_ = true;
  Nanos last_picture_check_{-kPictureInterval};
};

}  // namespace

std::unique_ptr<LiveFrontEnd> open_terminal_front_end(std::string& error) {
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  return std::make_unique<TerminalFrontEnd>();
}

}  // namespace outro
