// The monitor's refresh: compare the video state with the frame held, copy it only when it changed.
#include "platform/monitor.h"

#include <algorithm>

namespace outro {

namespace {

const std::uint8_t* visible_memory(const Vga& vga) {
  return vga.mode() == BiosMode::planar640x480 ? vga.planar().data() : vga.linear().data();
}

}  // namespace

Nanos refresh_period(BiosMode mode) {
  // 640x480: 25.175 MHz / (800 x 525); mode 13h: 25.175 MHz / (800 x 449); text: kTextModeRefresh.
  switch (mode) {
    case BiosMode::planar640x480: return Nanos(800LL * 525 * kNanosPerSecond / 25'175'000);
    case BiosMode::linear320x200: return Nanos(800LL * 449 * kNanosPerSecond / 25'175'000);
    case BiosMode::text80x25: break;
  }
  return Nanos(static_cast<Nanos::rep>(kTextModeRefresh.denominator) * kNanosPerSecond /
               static_cast<Nanos::rep>(kTextModeRefresh.numerator));
}

BlinkPhase blink_phase_at(Nanos at, BiosMode mode) {
  const long long refreshes = at.count() / refresh_period(mode).count();
  return BlinkPhase{(refreshes / 8) % 2 == 0, (refreshes / 16) % 2 == 0};
}

Nanos next_blink_change_after(Nanos at, BiosMode mode) {
  if (mode != BiosMode::text80x25) return Nanos::max();
  const Nanos period = refresh_period(mode);
  return (at / period / 8 + 1) * 8 * period;
}

const FinishedFrame& Monitor::refresh(const Vga& vga, Nanos at, ColourStage stage) {
  const BlinkPhase phase = blink_phase_at(at, vga.mode());
  frame_.changed_ = !valid_ || !shows(vga, phase, stage);
  frame_.at_ = at;
  frame_.text_.phase = phase;
  if (frame_.changed_) capture(vga, stage);
  valid_ = true;
  return frame_;
}

Nanos Monitor::next_change_after(Nanos at, bool cursor_drawn) const {
  const BiosMode mode = frame_.mode_;
  if (!valid_ || mode != BiosMode::text80x25) return Nanos::max();
  if (cursor_drawn && frame_.text_.cursor_shape.visible()) return next_blink_change_after(at, mode);
  if (!frame_.blinking_cells_) return Nanos::max();
  // The characters' phase turns at every other change of the cursor's.
  const Nanos next = next_blink_change_after(at, mode);
  return blink_phase_at(next, mode).blink_on != blink_phase_at(at, mode).blink_on ? next
                                                                                  : next_blink_change_after(next, mode);
}

bool Monitor::shows(const Vga& vga, BlinkPhase phase, ColourStage stage) const {
  const BiosMode mode = vga.mode();
  if (mode != frame_.mode_ || stage != frame_.stage_) return false;
  const int colours = palette_size(mode);
  for (int i = 0; i < colours; ++i) {
    if (vga.colour_of(static_cast<std::uint8_t>(i)) != frame_.colours_[i]) return false;
  }
  if (mode != BiosMode::text80x25) {
    const std::vector<std::uint8_t>& held = frame_.picture_.pixels;
    return std::equal(held.begin(), held.end(), visible_memory(vga));
  }
  // A blink phase counts only while something on the screen shows it.
  const BlinkPhase held = frame_.text_.phase;
  const bool cursor_shows = vga.cursor_shape().visible();
  const TextState& text = frame_.text_;
  return vga.text() == text.cells && vga.cursor() == text.cursor && vga.cursor_shape() == text.cursor_shape &&
         (cursor_shows && phase.cursor_on) == (cursor_shows && held.cursor_on) &&
         (frame_.blinking_cells_ && phase.blink_on) == (frame_.blinking_cells_ && held.blink_on);
}

void Monitor::capture(const Vga& vga, ColourStage stage) {
  const BiosMode mode = vga.mode();
  frame_.mode_ = mode;
  const int colours = palette_size(mode);
  for (int i = 0; i < colours; ++i) frame_.colours_[i] = vga.colour_of(static_cast<std::uint8_t>(i));
  IndexedFrame& picture = frame_.picture_;
  picture.width = native_width(mode);
  picture.height = native_height(mode);
  palette_of(vga, picture.palette);
  frame_.stage_ = stage;
  if (stage) std::transform(picture.palette.begin(), picture.palette.end(), picture.palette.begin(), stage);
  const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height;
  if (mode == BiosMode::text80x25) {
    frame_.text_.cells = vga.text();
    frame_.text_.cursor = vga.cursor();
    frame_.text_.cursor_shape = vga.cursor_shape();
    frame_.blinking_cells_ = std::any_of(vga.text().begin(), vga.text().end(),
                                         [](const TextCell& cell) { return (cell.attribute & 0x80) != 0; });
    picture.pixels.resize(size);
    frame_.picture_stale_ = true;
  } else {
    picture.pixels.assign(visible_memory(vga), visible_memory(vga) + size);
    frame_.picture_stale_ = false;
    frame_.drawn_.valid = false;  // the text drawn there is gone
    ++frame_.version_;
  }
}

}  // namespace outro
