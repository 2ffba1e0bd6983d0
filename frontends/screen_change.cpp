// The state that decides a picture, flattened into bytes for one comparison per refresh.
#include "frontends/screen_change.h"

#include "platform/machine.h"

namespace outro {

namespace {

template <typename T>
void append_bytes(std::vector<unsigned char>& out, const T* data, std::size_t count) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

}  // namespace

RenderPhase blink_phase_at(Nanos t, BiosMode mode) {
  const long long frame = t.count() / refresh_period(mode).count();
  return RenderPhase{(frame / 8) % 2 == 0, (frame / 16) % 2 == 0};
}

bool ScreenTracker::changed(const Vga& vga, RenderPhase phase) {
  scratch_.clear();
  const BiosMode mode = vga.mode();
  scratch_.push_back(static_cast<unsigned char>(mode));
  switch (mode) {
    case BiosMode::text80x25: {
      const CursorShape shape = vga.cursor_shape();
      const CursorPosition cursor = vga.cursor();
      bool blinking = false;
      for (const TextCell& cell : vga.text()) {
        scratch_.push_back(cell.code);
        scratch_.push_back(cell.attribute);
        blinking |= (cell.attribute & 0x80) != 0;
      }
      // A blink phase counts only while something on the screen shows it.
      const unsigned char extra[] = {shape.start,
                                     shape.end,
                                     static_cast<unsigned char>(cursor.row),
                                     static_cast<unsigned char>(cursor.column),
                                     static_cast<unsigned char>(shape.visible() && phase.cursor_on),
                                     static_cast<unsigned char>(blinking && phase.blink_on)};
      append_bytes(scratch_, extra, sizeof extra);
      break;
    }
    case BiosMode::planar640x480: append_bytes(scratch_, vga.planar().data(), vga.planar().size()); break;
    case BiosMode::linear320x200: append_bytes(scratch_, vga.linear().data(), kLinearVisibleBytes); break;
  }
  for (int i = 0; i < (mode == BiosMode::linear320x200 ? 256 : 16); ++i) {
    const Rgb6 c = vga.colour_of(static_cast<std::uint8_t>(i));
    const unsigned char rgb[] = {c.r, c.g, c.b};
    append_bytes(scratch_, rgb, 3);
  }
  if (valid_ && scratch_ == last_) return false;
  last_.swap(scratch_);
  valid_ = true;
  return true;
}

}  // namespace outro
