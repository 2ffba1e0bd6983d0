// Formatting and throttled redrawing of the progress line.
#include "frontends/render_tool/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace outro {

std::string format_progress(double done_seconds, double length_seconds, std::uint64_t frames, double rate, bool settled,
                            int bar_width) {
  const double fraction = length_seconds > 0 ? std::clamp(done_seconds / length_seconds, 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(fraction * bar_width);
  std::string line = "[" + std::string(filled, '#') + std::string(bar_width - filled, '.') + "]";
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " %6.1f / %.1f s  %6llu frames  %5.1fx", done_seconds, length_seconds,
                static_cast<unsigned long long>(frames), rate);
  line += numbers;
  if (settled && rate > 0) {
    const long left = std::lround(std::max(0.0, length_seconds - done_seconds) / rate);
    std::snprintf(numbers, sizeof numbers, "  %ld:%02ld left", left / 60, left % 60);
    line += numbers;
  } else if (done_seconds < length_seconds) {
    line += "  -:-- left";
  }
  return line;
}

ProgressBar::ProgressBar(std::FILE* out, Nanos length) : out_(out), length_(length) {}

void ProgressBar::update(Nanos done, std::uint64_t frames) {
  const Clock::time_point now = Clock::now();
  if (now - last_drawn_ < std::chrono::milliseconds(100)) return;
  last_drawn_ = now;
  draw(done, frames);
}

void ProgressBar::finish(Nanos done, std::uint64_t frames) {
  draw(done, frames);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void ProgressBar::draw(Nanos done, std::uint64_t frames) {
  const Clock::duration wall = Clock::now() - started_;
  const double wall_seconds = std::chrono::duration<double>(wall).count();
  const double done_seconds = std::chrono::duration<double>(done).count();
  const double rate = wall_seconds > 0 ? done_seconds / wall_seconds : 0.0;
  // \r back to the line's start, \033[K clears what a longer line left.
  std::fprintf(out_, "\r%s\033[K",
               format_progress(done_seconds, std::chrono::duration<double>(length_).count(), frames, rate,
                               wall >= kSettle || done >= length_)
                   .c_str());
  std::fflush(out_);
}

}  // namespace outro
