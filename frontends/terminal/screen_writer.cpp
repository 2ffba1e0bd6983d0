// The drawing thread: converts one screen at a time, writes it without blocking, waits on the
// terminal with poll, and sets when the next picture may come.
#include "frontends/terminal/screen_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <utility>

#include "host/out_of_memory.h"
#include "host/posix/host_signals.h"

namespace outro {

namespace {

// Synchronized output: terminals that know it show each frame whole; others ignore it.
constexpr std::string_view kBeginFrame = "\x1b[?2026h";
constexpr std::string_view kEndFrame = "\x1b[?2026l";
// Ends whatever sequence a frame cut off in its middle had begun (CAN, then ST), then the frame.
constexpr std::string_view kCutOff = "\x18\x1b\\\x1b[0m\x1b[?2026l";
constexpr int kCutOffTimeoutMs = 20;
// A terminal that erases in its own background is painted black with spaces, up to this many
// cells each way (beyond any real screen's), so that an absurd size costs no more than that.
constexpr int kMostPaintedColumns = 1024, kMostPaintedRows = 256;
// On a character screen drawn as a picture in a terminal too narrow for its characters.
const std::string kNarrowNote = "the text needs " + std::to_string(kTextColumns) + " columns";

// CPU time of the calling thread alone, so waits and the show's own work do not count towards a
// picture's cost.
Nanos thread_cpu_time() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return Nanos(t.tv_sec * kNanosPerSecond + t.tv_nsec);
}

}  // namespace

ScreenWriter::ScreenWriter(TtySession& tty, PictureCells& pictures, const TerminalCharset& charset,
                           const RealTime& clock, TerminalType type, PictureBudget budget)
    : tty_(tty),
      pictures_(pictures),
      charset_(charset),
      clock_(clock),
      escapes_(type.cursor_addressing),
      colours_(type.colours),
      erases_in_background_(type.erases_in_background),
      budget_(budget) {}

void ScreenWriter::start() {
  if (thread_.joinable()) return;
  // The pipe outlives stop() and is reused by the next start(); -1 marks that there is none.
  if (wake_pipe_[0] < 0 && pipe(wake_pipe_) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
  stopping_ = false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& refused) {
    throw_thread_start_failure(refused.code().value());
  }
}

void ScreenWriter::stop(int timeout_ms) {
  if (thread_.joinable()) {
    {
      // Flag and deadline change under one lock, so a thread that sees stopping_ also sees the
      // deadline that goes with it.
      std::lock_guard lock(mutex_);
      stopping_ = true;
      stop_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    job_posted_.notify_all();
    // The condition variable cannot reach a thread waiting in poll inside write_out(); a byte in
    // the pipe does.
    if (wake_pipe_[1] >= 0) [[maybe_unused]]
      const ssize_t ignored = ::write(wake_pipe_[1], "x", 1);
    thread_.join();
  }
  // The thread has been joined, so its members can be reset here without the lock.
  job_.reset();
  busy_ = false;
  painter_.forget();
  shown_ = Shown::unknown;
  // A thread that was not in poll leaves the byte unread, and it would wake the next thread's
  // first wait for nothing.
  drain_wake_pipe();
}

void ScreenWriter::drain_wake_pipe() {
  if (wake_pipe_[0] < 0) return;
  char drained[16];
  for (;;) {
    // Asks with a zero timeout first, since reading an empty blocking pipe would hang.
    pollfd in{wake_pipe_[0], POLLIN, 0};
    if (poll(&in, 1, 0) != 1 || ::read(wake_pipe_[0], drained, sizeof drained) <= 0) return;
  }
}

ScreenWriter::~ScreenWriter() {
  stop(0);
  for (const int fd : wake_pipe_)
    if (fd >= 0) ::close(fd);
}

bool ScreenWriter::ready(bool graphics, Nanos now) const {
  if (!thread_.joinable() || busy_.load() || gone_.load()) return false;
  return !graphics || now.count() >= next_picture_ns_.load();
}

void ScreenWriter::submit(ScreenJob&& job) {
  // Set before the job is visible: set afterwards, it could overwrite the thread's own reset and
  // leave the writer busy for good.
  busy_ = true;
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  job_posted_.notify_one();
}

void ScreenWriter::note(std::string line) {
  {
    std::lock_guard lock(mutex_);
    new_note_ = std::move(line);
  }
  job_posted_.notify_one();
}

void ScreenWriter::run() {
  HostSignals::block_in_this_thread();
  try {
    for (;;) {
      std::optional<ScreenJob> job;
      std::optional<std::string> note;
      {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a job or note posted while the thread was
        // drawing is not missed.
        job_posted_.wait(lock, [&] { return job_.has_value() || new_note_.has_value() || stopping_; });
        if (stopping_) return;
        job = std::exchange(job_, std::nullopt);
        note = std::exchange(new_note_, std::nullopt);
      }
      // The note goes first, so that a graphics screen taken in the same turn already carries it.
      if (note) take_note(std::move(*note));
      if (job) {
        draw(*job);
        busy_ = false;
      }
    }
  } catch (...) {
    // Stays busy: no screen is handed over any more, and the show's thread throws it on.
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
}

void ScreenWriter::rethrow_failure() {
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ScreenWriter::take_note(std::string line) {
  note_ = std::move(line);
  if (!graphics_shown_ || shown_ == Shown::unknown) return;  // it comes with the next screen
  std::string out;
  if (escapes_) {
    out = kBeginFrame;
    append_line(out, shown_size_, note_);
    out += kEndFrame;
  } else {
    out = note_ + "\n";
  }
  write_out(out);
}

void ScreenWriter::append_line(std::string& out, const TerminalSize& size, std::string_view line) const {
  if (line.empty()) return;
  line = line.substr(0, static_cast<std::size_t>(size.columns));
  const int left = (size.columns - static_cast<int>(line.size())) / 2 + 1;
  out += "\x1b[" + std::to_string(size.rows) + ';' + std::to_string(left) + "H\x1b[0;7m";
  out += line;
  out += "\x1b[0m";
}

void ScreenWriter::draw(ScreenJob& job) {
  const bool graphics = !job.characters;
  const Nanos start = clock_.now();
  const Nanos cpu_before = thread_cpu_time();
  const std::string bytes = frame_bytes(job);
  const Nanos cpu = thread_cpu_time() - cpu_before;
  write_out(bytes);
  // Counted from the start of the conversion, so time spent writing is part of the wait. It is
  // stored before run() clears busy_, so ready() cannot pair an idle writer with the previous
  // picture's time.
  if (graphics) next_picture_ns_ = (start + picture_interval(cpu, bytes.size())).count();
}

// The largest of three limits wins: 3 ms of CPU at a share of 0.06 asks for 50 ms, 200,000 bytes
// at 2,000,000 per second for 100 ms, and the least interval is 40 ms, so the next picture waits
// 100 ms.
Nanos ScreenWriter::picture_interval(Nanos cpu, std::size_t bytes) const {
  const double for_cpu = static_cast<double>(cpu.count()) / budget_.cpu_share;
  const double for_bytes = static_cast<double>(bytes) / budget_.bytes_per_second * static_cast<double>(kNanosPerSecond);
  return std::max(budget_.least_interval, Nanos(static_cast<Nanos::rep>(std::max(for_cpu, for_bytes))));
}

std::string ScreenWriter::frame_bytes(ScreenJob& job) {
  graphics_shown_ = !job.characters;
  shown_size_ = job.size;
  if (!graphics_shown_) note_.clear();  // the show has seen the break, or goes on after it
  std::optional<CharacterGrid> grid = std::move(job.characters);
  if (!grid) grid = glyphs_.read(job.frame);
  bool narrow_text = job.narrow_text;
  if (grid && escapes_ && !shows_as_characters(job.size, grid->columns)) {
    grid.reset();
    narrow_text = true;
  }
  if (!escapes_) {
    if (!grid) {
      log_.forget();
      return {};
    }
    return log_.lines_for(plain_rows(*grid, charset_));
  }
  const Shown shown = grid ? Shown::characters : narrow_text ? Shown::text_picture : Shown::picture;
  const int rows = grid ? grid->rows : 0;
  std::string out(kBeginFrame);
  if (job.clear || shown != shown_ || rows != shown_rows_) {
    // Black all over, as the monitor was around its picture, whatever the terminal's own colours:
    // the terminal erases in the background colour in force, or, where it erases in its own
    // background (GNU screen), black spaces cover it.
    out += "\x1b[0m";
    if (colours_ != ColourDepth::none) {
      out += "\x1b[";
      append_sgr_colour(out, false, Rgb8{0, 0, 0}, colours_);
      out += 'm';
    }
    out += "\x1b[2J";
    if (!erases_in_background_ && colours_ != ColourDepth::none) {
      const std::string spaces(static_cast<std::size_t>(std::min(job.size.columns, kMostPaintedColumns)), ' ');
      for (int row = 1; row <= std::min(job.size.rows, kMostPaintedRows); ++row)
        out += "\x1b[" + std::to_string(row) + ";1H" + spaces;
    }
    out += "\x1b[0m";
    out += pictures_.clear_images();
    painter_.forget();
    shown_ = shown;
    shown_rows_ = rows;
  }
  painter_.paint(
      grid ? character_rows(*grid, job.size, charset_, colours_) : pictures_.draw(job.frame, job.size, job.graphics),
      out);
  if (out.size() == kBeginFrame.size()) return {};  // nothing the terminal shows has changed
  // Over whatever the rows just written put there.
  append_line(out, job.size, !note_.empty() ? std::string_view(note_) : narrow_text ? kNarrowNote : "");
  out += kEndFrame;
  return out;
}

void ScreenWriter::write_out(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const long written = tty_.write_some(rest);
    if (written < 0) {
      gone_ = true;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
    if (rest.empty()) return;
    // Without a stop the wait has no limit: a slow terminal holds up this thread, not the show.
    int timeout_ms = -1;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        // Worked out anew on each turn: 15 ms into a stop(40), 25 ms are left for poll. Less than
        // a whole millisecond rounds to 0 and cuts the frame off.
        timeout_ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(stop_deadline_ - std::chrono::steady_clock::now())
                .count());
        if (timeout_ms <= 0) {
          tty_.write_within(kCutOff, kCutOffTimeoutMs);
          return;
        }
      }
    }
    pollfd waits[2] = {{tty_.output_fd(), POLLOUT, 0}, {wake_pipe_[0], POLLIN, 0}};
    // Without a pipe the count of 1 leaves the second entry out, and its revents keeps the 0 it
    // was given.
    poll(waits, wake_pipe_[0] >= 0 ? 2 : 1, timeout_ms);
    // An unread byte would make each later poll return at once and the loop spin; the next turn
    // finds stopping_ set.
    if (waits[1].revents & POLLIN) drain_wake_pipe();
  }
}

}  // namespace outro
