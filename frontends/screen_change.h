// Tells a live front end whether the emulated monitor would show anything new since its last frame.
#pragma once

#include <vector>

#include "platform/render.h"
#include "platform/tick_clock.h"
#include "platform/vga.h"

namespace outro {

// The blink phases of the text mode at host time `t`: the cursor toggles every 8 refreshes and
// blinking characters every 16, as the VGA counts them.
RenderPhase blink_phase_at(Nanos t, BiosMode mode);

// Keeps a copy of what decides the picture (mode, the mode's video memory, colours, cursor, blink
// phase), so that unchanged frames (every refresh of a pause) cost one comparison and no drawing.
class ScreenTracker {
 public:
  // True when the picture differs from the one at the last call that returned true (or the first).
  bool changed(const Vga& vga, RenderPhase phase);
  // Forgets the last picture: the next call returns true (after a resize or an exposed window).
  void invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  std::vector<unsigned char> last_;
  std::vector<unsigned char> scratch_;
};

}  // namespace outro
