// The terminal front end: text screens (and 640x480 screens of glyphs) as characters, graphics
// screens as pictures, drawn on a thread of their own; keys from raw standard input, Ctrl+C as the
// console's break request, Ctrl+Z and the job-control signals as any full-screen program has them.
#include "frontends/terminal/terminal_front_end.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frontends/terminal/character_grid.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/screen_writer.h"
#include "frontends/terminal/terminal_answers.h"
#include "frontends/terminal/terminal_charset.h"
#include "frontends/terminal/terminal_type.h"
#include "frontends/terminal/tty_session.h"
#include "host/posix/fd_waits.h"
#include "host/posix/host_signals.h"

extern char** environ;

namespace outro {

namespace {

constexpr char kCtrlC = 0x03;
// Shown on a graphics screen when a break request comes: the show sees it only at its next text,
// which may be seconds away.
constexpr std::string_view kBreakNote = "Ctrl+C: the show ends at its next text";
// What the terminal sends for F10 (xterm and its kin, the Linux console).
constexpr std::string_view kF10 = "\x1b[21~";
// How long the screen being written may take to finish when the terminal is given back.
constexpr int kStopTimeoutMs = 40;
// A SIGINT is a break request, which the show sees only when it next prints: if the show has not
// ended this long after one, the program ends at once, so that an interrupt never goes unanswered.
constexpr Nanos kBreakGrace{kNanosPerSecond * 3 / 20};
// How long answers to the queries still on their way may take when the show has ended.
constexpr Nanos kLateAnswersGrace{kNanosPerSecond / 5};

class TerminalFrontEnd final : public LiveFrontEnd {
 public:
  TerminalFrontEnd(TerminalType type, bool multiplexer, bool exhibition, ColourStage colours)
      : exhibition_(exhibition),
        multiplexer_(multiplexer),
        colours_(colours),
        signals_(/*job_control=*/true),
        charset_(TerminalCharset::of_environment()),
        escapes_(type.cursor_addressing),
        tty_(STDIN_FILENO, STDOUT_FILENO, escapes_),
        named_graphics_(multiplexer ? PictureKind::symbols : graphics_named_by(environ)),
        pictures_(type.colours, charset_.utf8()),
        writer_(tty_, pictures_, charset_, clock_, type) {
    take_terminal();
  }

  ~TerminalFrontEnd() override { writer_.stop(kStopTimeoutMs); }  // then tty_ gives the terminal back

  Nanos now() override { return clock_.now(); }

  void poll_keys(Keyboard& keyboard) override {
    follow_signals(keyboard);
    const std::string keys = answers_.keys_of(tty_.read_available(), size_.columns, size_.rows);
    if (answers_.done() && answers_.answers() != followed_answers_) follow_answers();
    if (exhibition_ && keys.find(kF10) != std::string::npos) throw HostQuit{};
    for (const char byte : keys) {
      if (byte == kCtrlC) {
        keyboard.request_break();
        writer_.note(std::string(kBreakNote));
      } else if (static_cast<unsigned char>(byte) == tty_.suspend_character()) {
        suspend();
      } else {
        KeyPress key;
        key.ascii = static_cast<std::uint8_t>(byte);
        keyboard.key_pressed(key);
      }
    }
  }

  void present(const FinishedFrame& frame) override {
    writer_.rethrow_failure();
    if (signals_.take(SIGWINCH)) follow_resize();
    unshown_ |= frame.changed();
    // The text mode in characters; as a picture where the terminal is too narrow for them, unless
    // it has no escapes (plain lines then, which it wraps).
    const bool characters =
        frame.mode() == BiosMode::text80x25 && (!escapes_ || shows_as_characters(size_, kTextColumns));
    // A screen not taken now is looked at again at the next refresh: the latest one is drawn.
    if (!unshown_ || !writer_.ready(!characters, now())) return;
    unshown_ = false;
    // A change of the cursor alone, which is not drawn, writes nothing: the painter sends only
    // rows that differ.
    ScreenJob job;
    job.size = size_;
    job.graphics = graphics();
    job.clear = std::exchange(clear_, false);
    if (characters) {
      job.characters = text_mode_grid(frame);
      // The cursor is not drawn: a blink leaves the same characters, and nothing to write.
      if (!job.clear && job.characters == last_characters_ && size_ == last_size_) return;
      last_characters_ = *job.characters;
      last_size_ = size_;
    } else {
      last_characters_ = {};
      job.frame = frame.picture();
      job.narrow_text = frame.mode() == BiosMode::text80x25;
    }
    writer_.submit(std::move(job));
  }

  // A key ends the sleep, where keys can be typed.
  void sleep_until(Nanos t) override {
    if (tty_.reads_keys()) {
      outro::sleep_until(clock_, t, tty_.input_fd());
    } else {
      clock_.sleep_until(t);
    }
    if (signals_.termination_requested()) throw HostQuit{};
  }
  bool wakes_for_keys() const override { return tty_.reads_keys(); }
  // Text is written as characters; the emulated cursor is not drawn (the terminal's is hidden).
  bool draws_cursor() const override { return false; }
  ColourStage colour_stage() const override { return colours_; }

  // No text comes while the read waits, so a SIGINT, which would end the show at its next text,
  // ends the program at once here.
  void wait_readable(int fd) override {
    outro::wait_readable(fd, signals_.wake(), [this] {
      if (signals_.termination_requested() || signals_.take(SIGINT)) throw HostQuit{};
      if (signals_.take(SIGTSTP)) suspend();
      if (signals_.take(SIGCONT)) take_terminal();
    });
  }

  // The final screen stays on the alternate screen until a key, where keys can be typed at all.
  bool holds_final_screen() const override { return tty_.reads_keys(); }
  // Within a wait an unchanged frame matters only while a screen waits to be written.
  bool wants_every_refresh() const override { return unshown_; }

  void finish(const FinishedFrame& final_screen) override {
    take_late_answers();
    writer_.stop(kStopTimeoutMs);
    writer_.rethrow_failure();
    std::string after;
    if (final_screen.mode() == BiosMode::text80x25) {
      // Without escapes the screen's rows are on the terminal already, up to the last change drawn.
      after = escapes_ ? final_text_lines(final_screen, charset_) : writer_.plain_lines(text_mode_grid(final_screen));
    }
    tty_.give_back(after);
  }

 private:
  void follow_signals(Keyboard& keyboard) {
    if (signals_.termination_requested()) throw HostQuit{};
    // A SIGINT comes from kill, or from Ctrl+C while the terminal is not in raw mode.
    if (signals_.take(SIGINT)) {
      keyboard.request_break();
      if (!break_deadline_) break_deadline_ = now() + kBreakGrace;
    }
    if (break_deadline_ && now() >= *break_deadline_) throw HostQuit{};
    if (signals_.take(SIGTSTP)) suspend();
    // Continued after a stop that gave no warning (SIGSTOP): the shell may have changed the
    // terminal meanwhile.
    if (signals_.take(SIGCONT)) take_terminal();
  }

  // Answers still on their way when the terminal is given back would reach the shell as typed text
  // (a show that ends at once, on a missing credits file): they are taken first, for a short time
  // at most. Keys typed meanwhile go with them: the show has ended.
  void take_late_answers() {
    if (!tty_.reads_keys()) return;
    const Nanos until = now() + kLateAnswersGrace;
    while (answers_.awaited() && now() < until) {
      outro::sleep_until(clock_, until, tty_.input_fd());
      answers_.keys_of(tty_.read_available(), size_.columns, size_.rows);
    }
  }

  // Gives the terminal back and stops as SIGTSTP would; takes it again when continued.
  void suspend() {
    writer_.stop(kStopTimeoutMs);
    tty_.give_back("");
    signals_.stop_process();
    signals_.take(SIGCONT);
    take_terminal();
  }

  void take_terminal() {
    writer_.stop(kStopTimeoutMs);
    tty_.take();  // on a cleared screen
    // Asked again each time: it may be another terminal after a stop.
    if (escapes_ && tty_.write_within(terminal_queries(multiplexer_), kStopTimeoutMs)) answers_.asked();
    writer_.start();
    size_ = terminal_size();
    unshown_ = true;
    clear_ = true;
  }

  // What the terminal answered decides its graphics; where it has not answered, its type.
  PictureKind graphics() const {
    if (!answers_.done()) return named_graphics_;
    const TerminalAnswers& said = answers_.answers();
    return said.kitty ? PictureKind::kitty : said.sixel ? PictureKind::sixel : PictureKind::symbols;
  }

  // The size in cells and pixels: where the terminal reports no pixel size (VTE), the cells' size
  // that it answered.
  TerminalSize terminal_size() const {
    const TerminalSize size = tty_.size();
    const TerminalAnswers& said = answers_.answers();
    if (size.pixel_width > 0 || !answers_.done() || said.cell_width <= 0 || said.cell_height <= 0) return size;
    return usable_size(size.columns, size.rows, size.columns * said.cell_width, size.rows * said.cell_height);
  }

  void follow_answers() {
    followed_answers_ = answers_.answers();
    size_ = terminal_size();
    unshown_ = true;
    clear_ = true;
  }

  void follow_resize() {
    const TerminalSize size = terminal_size();
    if (size == size_) return;
    size_ = size;
    unshown_ = true;
    clear_ = true;
  }

  const bool exhibition_;   // F10 ends the program
  const bool multiplexer_;  // inside tmux or GNU screen: no kitty query, nor kitty images by type
  // The look's colour stage.
  const ColourStage colours_;
  RealTime clock_;
  HostSignals signals_;  // before the terminal is taken, so that a signal meanwhile is not lost
  TerminalCharset charset_;
  bool escapes_;
  TtySession tty_;
  PictureKind named_graphics_;  // by the terminal's type
  PictureCells pictures_;
  ScreenWriter writer_;
  AnswerReader answers_;                             // what the terminal said of itself, from its input
  std::optional<TerminalAnswers> followed_answers_;  // those that size_ and the last clear follow
  TerminalSize size_;
  bool clear_ = true;
  bool unshown_ = true;            // a frame changed since the last screen was handed to the writer
  CharacterGrid last_characters_;  // of the last text screen handed to the writer
  TerminalSize last_size_;
  std::optional<Nanos> break_deadline_;
};

}  // namespace

HostResult<std::unique_ptr<LiveFrontEnd>> open_terminal_front_end(bool exhibition, Look look) {
  if (!terminal_shows(look)) {
    std::string shown;
    for (const LookEntry& entry : kLooks)
      if (terminal_shows(entry.value)) shown += std::string(shown.empty() ? "" : ", ") + std::string(entry.word);
    return HostError{"the terminal shows the look " + shown + ", not " + std::string(look_entry(look).word)};
  }
  if (!isatty(STDOUT_FILENO)) return HostError{"standard output is not a terminal"};
  return std::unique_ptr<LiveFrontEnd>(std::make_unique<TerminalFrontEnd>(
      terminal_type(std::getenv("TERM"), std::getenv("COLORTERM")),
      inside_multiplexer(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY")), exhibition,
      look_entry(look).colours));
}

}  // namespace outro
