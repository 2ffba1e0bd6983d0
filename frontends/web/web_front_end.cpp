// Frames go to the canvas only when the picture changed; waits are the page's, on the show's clock.
#include "frontends/web/web_front_end.h"

#include <algorithm>
#include <cmath>

#include "frontends/web/page_bridge.h"

namespace outro {

namespace {

constexpr double kNanosPerMilli = 1e6;
// The canvas's widest drawing: the monitor look's cost grows with it; the sharp picture's as large
// as the render tool's largest frames.
constexpr int kMostCrtWidth = 1600, kMostSharpWidth = 3200;

// Ctrl with Pause/Break or Scroll Lock, as the keyboard interrupt sees it.
constexpr KeyPress kCtrlBreak{kScanScrollLockBreak, 0, true, false, false};

// The rows [first, end) that the drawn rectangles span; first >= end when none was drawn.
struct DrawnRows {
  int first, end;
};
DrawnRows rows_of(const std::vector<PixelRect>& drawn, int height) {
  DrawnRows rows{height, 0};
  for (const PixelRect& rect : drawn) {
    rows.first = std::min(rows.first, rect.y);
    rows.end = std::max(rows.end, rect.y + rect.height);
  }
  return rows;
}

}  // namespace

WebFrontEnd::WebFrontEnd(const LookChoice& look)
    : origin_ms_(page::clock_ms()),
      without_button_(look_entry(look.look).draws_output ? Look::sharp : look.look),
      look_{without_button_, look.monitor, look.scale},
      rgba_(kRgba32, make_look(look_)) {}

Nanos WebFrontEnd::now() {
  return Nanos(static_cast<Nanos::rep>(std::floor((page::clock_ms() - origin_ms_) * kNanosPerMilli)));
}

void WebFrontEnd::poll_keys(Keyboard& keyboard) {
  if (page::play_requested()) throw HostQuit{};
  for (int presses = page::take_break_presses(); presses > 0; --presses) keyboard.key_pressed(kCtrlBreak);
}

void WebFrontEnd::present(const FinishedFrame& frame) {
  const Look wanted = page::crt_on() ? Look::crt : without_button_;
  const bool switched = wanted != look_.look;
  if (switched) {
    look_.look = wanted;
    rgba_ = PictureImage(kRgba32, make_look(look_));
  }
  if (!frame.changed() && !switched && !rgba_.settling()) return;
  draw(picture_frame_of(frame));
}

void WebFrontEnd::draw(const PictureFrame& frame) {
  const bool draws_output = look_entry(look_.look).draws_output;
  int width = 0, height = 0;
  page::picture_pixels(draws_output ? kMostCrtWidth : kMostSharpWidth, width, height);
  // The canvas is the 4:3 box; only `integer` places the picture within it, black around.
  const ScaleRule scale = look_.scale;
  PixelRect place = scale == ScaleRule::integer ? picture_place(width, height, scale) : PixelRect{0, 0, width, height};
  if (scale != ScaleRule::integer && native_picture_scales(look_, frame.picture.width, frame.picture.height, place)) {
    width = frame.picture.width;
    height = frame.picture.height;
    place = {0, 0, width, height};
  }
  // Only what was drawn goes into the canvas (a cursor blink: its cell's rows).
  const DrawnRows shown = rows_of(rgba_.update(frame, width, height, place), height);
  if (shown.first < shown.end) page::show_frame(rgba_.pixels(), rgba_.width(), rgba_.height(), shown.first, shown.end);
  // What "Save picture" saves: the picture at its native size, as the window's screenshot key.
  const bool canvas_native = width == frame.picture.width && height == frame.picture.height;
  if (draws_output || canvas_native) {
    if (native_kept_) page::forget_native();
    native_kept_ = false;
    return;
  }
  DrawnRows kept = rows_of(native_.update(frame), frame.picture.height);
  if (!native_kept_) kept = {0, frame.picture.height};  // the page has none yet
  if (kept.first < kept.end)
    page::keep_native(native_.pixels(), native_.width(), native_.height(), kept.first, kept.end);
  native_kept_ = true;
}

void WebFrontEnd::sleep_until(Nanos t) {
  // The browser's timers take whole milliseconds and may fire late; the machine keeps its own
  // schedule. A wait that the visitor ends early (or a pause that stops the clock) is a wake-up
  // like any other: the machine looks again and waits for what is left.
  page::wait(std::max(0.0, std::ceil(static_cast<double>((t - now()).count()) / kNanosPerMilli)));
  if (page::play_requested()) throw HostQuit{};
}

}  // namespace outro
