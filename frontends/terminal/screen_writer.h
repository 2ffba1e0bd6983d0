// Draws the show's screens in the terminal on a thread of its own, so that neither converting a
// picture nor a terminal slow to take it ever holds up the show: a screen is handed over only when
// the last one is written whole, and pictures come no more often than their cost allows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "frontends/terminal/character_grid.h"
#include "frontends/terminal/glyph_screen.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/plain_rows_log.h"
#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/terminal_charset.h"
#include "frontends/terminal/terminal_type.h"
#include "frontends/terminal/tty_session.h"
#include "host/real_time.h"
#include "platform/video_decoding.h"

namespace outro {

// One screen to draw: the text mode's characters, or a graphics frame (drawn as characters when it
// holds nothing but glyphs of the font, as a picture otherwise).
struct ScreenJob {
  TerminalSize size;
  PictureKind graphics = PictureKind::symbols;  // the best the terminal has
  bool clear = false;                           // the terminal's contents are unknown (a resize, a stop)
  bool narrow_text = false;                     // the frame is a text screen too wide for the terminal
  std::optional<CharacterGrid> characters;
  IndexedFrame frame;
};

// Limits of the pictures' cost: a share of one core for converting them and a rate of bytes to
// the terminal, each turned into the least time before the next picture.
struct PictureBudget {
  Nanos least_interval{kNanosPerSecond / 25};
  double cpu_share = 0.06;
  double bytes_per_second = 2'000'000;
};

class ScreenWriter {
 public:
  // For a type without cursor addressing, character screens are written as plain lines and pictures
  // not at all; otherwise characters in the type's colours.
  ScreenWriter(TtySession& tty, PictureCells& pictures, const TerminalCharset& charset, const RealTime& clock,
               TerminalType type, PictureBudget budget = {});
  ~ScreenWriter();
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;

  void start();
  // Lets the screen being written finish for at most `timeout_ms` (then cuts it off so that the
  // terminal reads no half sequence), and ends the thread. What is shown counts as unknown after.
  void stop(int timeout_ms);

  // Whether a screen may be handed over at host time `now`: nothing is being drawn or written,
  // and for a graphics frame, the last picture's cost has been waited out.
  bool ready(bool graphics, Nanos now) const;
  // Hands over a screen; only when ready().
  void submit(ScreenJob&& job);
  // A line on the graphics screens from now on until the next text screen, centred on the
  // terminal's bottom row (printed once without escapes): written as soon as the screen being
  // written is done, at once when none is.
  void note(std::string line);
  // Without escapes, and while stopped: the lines that bring the printed rows up to `grid`.
  std::string plain_lines(const CharacterGrid& grid) { return log_.lines_for(plain_rows(grid, charset_)); }
  // Throws, on the caller's thread, what ended the thread if anything did (memory running out
  // while a screen was made), so that unwinding gives the terminal back.
  void rethrow_failure();

 private:
  // What the screen shows; a change clears it (text_picture: a character screen as a picture, with
  // its note on the bottom row).
  enum class Shown { unknown, characters, picture, text_picture };

  void run();
  void draw(ScreenJob& job);
  std::string frame_bytes(ScreenJob& job);
  void write_out(const std::string& bytes);
  void drain_wake_pipe();
  void take_note(std::string line);
  void append_line(std::string& out, const TerminalSize& size, std::string_view line) const;
  Nanos picture_interval(Nanos cpu, std::size_t bytes) const;

  TtySession& tty_;
  PictureCells& pictures_;
  const TerminalCharset& charset_;
  const RealTime& clock_;
  const bool escapes_;
  const ColourDepth colours_;
  const bool erases_in_background_;  // else a clear writes black spaces
  const PictureBudget budget_;
  GlyphReader glyphs_;

  // Owned by the thread while it runs.
  RowPainter painter_;
  PlainRowsLog log_;
  Shown shown_ = Shown::unknown;
  int shown_rows_ = 0;
  bool graphics_shown_ = false;  // the last screen was of a graphics mode
  TerminalSize shown_size_;
  std::string note_;

  std::thread thread_;
  int wake_pipe_[2] = {-1, -1};  // wakes the thread from waiting on the terminal
  std::mutex mutex_;
  std::condition_variable job_posted_;
  std::optional<ScreenJob> job_;                         // guarded by mutex_
  std::exception_ptr failure_;                           // guarded by mutex_
  std::optional<std::string> new_note_;                  // guarded by mutex_
  bool stopping_ = false;                                // guarded by mutex_
  std::chrono::steady_clock::time_point stop_deadline_;  // guarded by mutex_
  std::atomic<bool> busy_{false};
  std::atomic<bool> gone_{false};  // the terminal stopped taking output (it was closed)
  std::atomic<long long> next_picture_ns_{0};
};

}  // namespace outro
