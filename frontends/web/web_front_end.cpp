// Frames go to the canvas only when the picture changed; waits are the page's, on the show's clock.
#include "frontends/web/web_front_end.h"

#include <algorithm>
#include <cmath>

#include "frontends/web/page_bridge.h"
#include "frontends/web/page_look.h"

namespace outro {

namespace {

constexpr double kNanosPerMilli = 1e6;

// Ctrl with Pause/Break or Scroll Lock, as the keyboard interrupt sees it.
constexpr KeyPress kCtrlBreak{kScanScrollLockBreak, 0, true, false, false};

}  // namespace

WebFrontEnd::WebFrontEnd() : origin_ms_(page::clock_ms()) {}

Nanos WebFrontEnd::now() {
  return Nanos(static_cast<Nanos::rep>(std::floor((page::clock_ms() - origin_ms_) * kNanosPerMilli)));
}

void WebFrontEnd::poll_keys(Keyboard& keyboard) {
  if (page::play_requested()) throw HostQuit{};
  for (int presses = page::take_break_presses(); presses > 0; --presses) keyboard.key_pressed(kCtrlBreak);
}

void WebFrontEnd::present(const FinishedFrame& frame) {
  const bool switched = page::crt_on() != crt_;
  if (switched) {
    crt_ = !crt_;
    rgba_ = PictureImage(kRgba32, page_look(crt_));
  }
  if (!frame.changed() && !switched && !rgba_.settling()) return;
  int width = 0, height = 0;  // the native size
  if (crt_) page::picture_pixels(width, height);
  // Only what was drawn goes into the canvas (a cursor blink: its cell's rows).
  int first_row = rgba_.height();
  int end_row = 0;
  for (const PixelRect& drawn : rgba_.update(picture_frame_of(frame), width, height)) {
    first_row = std::min(first_row, drawn.y);
    end_row = std::max(end_row, drawn.y + drawn.height);
  }
  if (first_row < end_row) page::show_frame(rgba_.pixels(), rgba_.width(), rgba_.height(), first_row, end_row);
}

void WebFrontEnd::sleep_until(Nanos t) {
  // The browser's timers take whole milliseconds and may fire late; the machine keeps its own
  // schedule. A wait that the visitor ends early (or a pause that stops the clock) is a wake-up
  // like any other: the machine looks again and waits for what is left.
  page::wait(std::max(0.0, std::ceil(static_cast<double>((t - now()).count()) / kNanosPerMilli)));
  if (page::play_requested()) throw HostQuit{};
}

}  // namespace outro
