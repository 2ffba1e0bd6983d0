// Frames go to the canvas only when the picture changed; sleeps are whole milliseconds of the browser's timers.
#include "frontends/web/web_front_end.h"

#include <emscripten.h>

#include <cmath>

#include "frontends/web/page_bridge.h"

namespace outro {

namespace {

constexpr double kNanosPerMilli = 1e6;

// Ctrl with Pause/Break or Scroll Lock, as the keyboard interrupt sees it.
constexpr KeyPress kCtrlBreak{kScanScrollLockBreak, 0, true, false, false};

}  // namespace

WebFrontEnd::WebFrontEnd() : origin_ms_(emscripten_get_now()) {}

Nanos WebFrontEnd::now() {
  return Nanos(static_cast<Nanos::rep>(std::floor((emscripten_get_now() - origin_ms_) * kNanosPerMilli)));
}

void WebFrontEnd::poll_keys(Keyboard& keyboard) {
  if (page::play_requested()) throw HostQuit{};
  for (int presses = page::take_break_presses(); presses > 0; --presses) keyboard.key_pressed(kCtrlBreak);
}

void WebFrontEnd::present(const FinishedFrame& frame) {
  if (!frame.changed()) return;
  rgba_.update(picture_frame_of(frame));
  page::show_frame(rgba_.pixels(), rgba_.width(), rgba_.height());
}

void WebFrontEnd::sleep_until(Nanos t) {
  // The browser's timers take whole milliseconds and may fire late; the machine keeps its own schedule.
  const double wait_ms = std::ceil(static_cast<double>((t - now()).count()) / kNanosPerMilli);
  emscripten_sleep(wait_ms > 0 ? static_cast<unsigned>(wait_ms) : 0);
  if (page::play_requested()) throw HostQuit{};
}

}  // namespace outro
