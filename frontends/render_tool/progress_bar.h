// The progress line on a terminal: emulated seconds done, frames written, rate and time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/tick_clock.h"

namespace outro {

// "[#######.............]  12.3 / 45.6 s   862 frames  3.1x  0:11 left"; rate is emulated seconds
// per wall second. Until `settled` the time left is "-:--": the rate is not yet known well enough.
std::string format_progress(double done_seconds, double length_seconds, std::uint64_t frames, double rate, bool settled,
                            int bar_width = 30);

// Redraws the line in place at most ten times a second; finish() ends it with a line break. The
// time left is estimated from the rate so far once kSettle has passed (before, ffmpeg's start and
// the first frames weigh too much).
class ProgressBar {
 public:
  static constexpr std::chrono::seconds kSettle{1};

  ProgressBar(std::FILE* out, Nanos length);

  void update(Nanos done, std::uint64_t frames);
  void finish(Nanos done, std::uint64_t frames);

 private:
  void draw(Nanos done, std::uint64_t frames);

  using Clock = std::chrono::steady_clock;
  std::FILE* out_;
  Nanos length_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_drawn_{};
};

}  // namespace outro
