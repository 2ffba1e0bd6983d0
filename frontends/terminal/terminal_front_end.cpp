// The terminal front end: text screens as characters, graphics screens as chafa pictures, keys from
// raw standard input, Ctrl+C as the console's break request.
#include "frontends/terminal/terminal_front_end.h"

#include <unistd.h>

#include <csignal>

#include "frontends/host_signals.h"
#include "frontends/real_time.h"
#include "frontends/screen_change.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/text_cells.h"
#include "frontends/terminal/tty_session.h"

namespace outro {

namespace {

// Pictures cost the terminal far more than text: at most this many per second.
constexpr Nanos kPictureInterval{1'000'000'000 / 30};
constexpr char kCtrlC = 0x03;
// Synchronized output: terminals that know it show each frame whole; others ignore it.
constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";

class TerminalFrontEnd final : public LiveFrontEnd {
 public:
  Nanos now() override { return clock_.now(); }

  void poll_keys(Keyboard& keyboard) override {
    check_signals(keyboard);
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
    const bool text = vga.mode() == BiosMode::text80x25;
    const TerminalSize size = tty_.size();
    if (size != size_) {
      size_ = size;
      tracker_.invalidate();
      clear_ = true;
    }
    if (!text && t - last_picture_ < kPictureInterval) return;
    if (!tracker_.changed(vga, blink_phase_at(t, vga.mode()))) return;
    if (vga.mode() != last_mode_) clear_ = true;
    last_mode_ = vga.mode();

    std::string out(kBeginFrame);
    if (clear_) out += "\x1b[0m\x1b[2J";
    clear_ = false;
    const RenderPhase phase = blink_phase_at(t, vga.mode());
    if (text && size_.columns >= kTextColumns && size_.rows >= kTextRows) {
      out += text_screen_sequences(vga, (size_.rows - kTextRows) / 2 + 1, (size_.columns - kTextColumns) / 2 + 1,
                                   phase);
    } else {
      render_indexed(vga, indexed_, phase);
      out += pictures_.draw(indexed_, size_);
      last_picture_ = t;
    }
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
  void check_signals(Keyboard& keyboard) {
    if (signals_.termination_requested()) throw HostQuit{};
    if (signals_.take(SIGINT)) keyboard.request_break();
  }

  RealTime clock_;
  HostSignals signals_;
  TtySession tty_;
  PictureCells pictures_;
  ScreenTracker tracker_;
  IndexedFrame indexed_;
  TerminalSize size_{0, 0, 0, 0};
  BiosMode last_mode_ = BiosMode::text80x25;
  bool clear_ = true;
  Nanos last_picture_{-kPictureInterval};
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
