// Fixed-rate sampling of presented refreshes; a picture is copied only when it changed.
#include "frontends/render_tool/frame_sampler.h"

#include <utility>

namespace outro {

namespace {

using Wide = unsigned __int128;

// Whether frame `index` lies before `at`: index * denominator / numerator seconds < at.
bool frame_before(std::uint64_t index, FrameRate rate, Nanos at) {
  return Wide(index) * rate.denominator * Wide{kNanosPerSecond} < Wide(static_cast<std::uint64_t>(at.count())) * rate.numerator;
}

}  // namespace

FrameSampler::FrameSampler(FrameRate rate, Sink sink) : rate_(rate), sink_(std::move(sink)) {
  // Before the first refresh the monitor shows the blank screen of a machine just switched on.
  auto blank = std::make_shared<HeldPicture>();
  decode_indexed(Vga(), blank->picture);
  held_ = std::move(blank);
}

std::uint64_t FrameSampler::frame_count(FrameRate rate, Nanos length) {
  // Frames before `length`: the smallest n with n / rate >= length, i.e. ceil(length * rate).
  const Wide scaled = Wide(static_cast<std::uint64_t>(length.count())) * rate.numerator;
  const Wide per_frame = Wide(rate.denominator) * Wide{kNanosPerSecond};
  return static_cast<std::uint64_t>((scaled + per_frame - 1) / per_frame) + 1;
}

void FrameSampler::present(const FinishedFrame& frame) {
  emit_frames_before(frame.at());
  hold(frame);
}

void FrameSampler::finish(const FinishedFrame& final_frame) {
  present(final_frame);
  emit();
}

void FrameSampler::emit_frames_before(Nanos at) {
  while (frame_before(next_frame_, rate_, at)) emit();
}

void FrameSampler::emit() {
  sink_(next_frame_++, held_, held_changed_);
  held_changed_ = false;
}

void FrameSampler::hold(const FinishedFrame& frame) {
  if (!frame.changed()) return;
  auto copy = std::make_shared<HeldPicture>();  // a new one: sinks may still hold the last
  copy->hold(frame);
  held_ = std::move(copy);
  held_changed_ = true;
}

}  // namespace outro
