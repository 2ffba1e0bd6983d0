// The emulated monitor: its refresh rate, its blink phases, and the finished frame of each refresh.
#pragma once

#include <cstdint>
#include <numeric>

#include "platform/finished_frame.h"
#include "platform/tick_clock.h"
#include "platform/vga.h"

namespace outro {

// A rate in hertz as the exact fraction numerator / denominator.
struct Hertz {
  std::uint64_t numerator = 1;
  std::uint64_t denominator = 1;
};

// The emulated monitor's refresh in the 400-line modes: 28.322 MHz / (900 x 449) = 283220/4041 Hz.
inline constexpr Hertz kTextModeRefresh{28'322'000 / std::gcd(28'322'000, 900 * 449),
                                        900 * 449 / std::gcd(28'322'000, 900 * 449)};

// Refresh period of the emulated monitor in a mode (70.087 Hz, or 59.94 Hz for 640x480).
Nanos refresh_period(BiosMode mode);

// The blink phases of the text mode at emulated time `at`: the cursor toggles every 8 refreshes
// and blinking characters every 16, as the VGA counts them.
BlinkPhase blink_phase_at(Nanos at, BiosMode mode);
// The first refresh after `at` whose blink phases differ from those at `at`: the next 8-refresh
// step in text mode; never (Nanos::max()) in the graphics modes, which show no blinking.
Nanos next_blink_change_after(Nanos at, BiosMode mode);

// Keeps what decides the picture (mode, the mode's visible memory, colours, cursor and the blink
// phases where they show), so that an unchanged refresh (every refresh of a pause) costs one
// comparison and no drawing.
class Monitor {
 public:
  // The frame the monitor shows of `vga` at the refresh at `at`, its palette through `stage`.
  const FinishedFrame& refresh(const Vga& vga, Nanos at, ColourStage stage = nullptr);
  // The first refresh after `at` at which the last frame's screen, left as it is, shows otherwise:
  // a blink change of the cursor (if visible and `cursor_drawn`) or of blinking characters; never
  // (Nanos::max()) when nothing on it blinks.
  Nanos next_change_after(Nanos at, bool cursor_drawn) const;

 private:
  // Whether the held frame already shows `vga` in `phase` through `stage`.
  bool shows(const Vga& vga, BlinkPhase phase, ColourStage stage) const;
  void capture(const Vga& vga, ColourStage stage);

  FinishedFrame frame_;
  bool valid_ = false;
};

}  // namespace outro
