// The power-off finale: white-out, closing bars, collapse to a dot, fade, and "POWER FAILURE..." in text.
#include "services/numeric.h"
#include "show/error_sites.h"
#include "show/linear_drawing.h"

namespace outro {

namespace {

constexpr std::int16_t kWhite = 31, kBlack = 16;  // ends of the default palette's grey ramp
constexpr std::int16_t kRight = 320, kBottom = 200;  // one past the picture: dropped or hidden

void white_fill(Show& show) {
  ShowVars& v = show.vars;
  v.colour = kWhite;
  for_integer(v.x, 0, kRight, 1, [&] { for_integer(v.y, 0, kBottom, 1, [&] { plot_pixel(show); }); });
}

void closing_bars(Show& show) {
  ShowVars& v = show.vars;
  v.colour = kBlack;
  std::int16_t d = 0;
  for_integer(d, 0, 99, 1, [&] {
    for_integer(v.x, 0, kRight, 1, [&] {
      v.y = d;
      plot_pixel(show);
      v.y = wrap16(kBottom - d);
      plot_pixel(show);
    });
  });
}

// Shrinks the last white row from both ends; each run's ends are rounded from the extended sum.
void collapse(Show& show) {
  ShowVars& v = show.vars;
  float erase_width = 10, left_edge = 0, right_edge = 320;
  constexpr float kShrink = 0.325f;
  v.y = 100;
  std::int16_t pass = 0;
  for_integer(pass, 1, 30, 1, [&] {
    const std::int16_t left_end = to_int16(static_cast<Extended>(erase_width) + left_edge, sites::collapse_left_end);
    for_integer(v.x, to_int16(left_edge, sites::collapse_left_start), left_end, 1, [&] { plot_pixel(show); });
    const std::int16_t right_end =
        to_int16(static_cast<Extended>(right_edge) - erase_width, sites::collapse_right_end);
    for_integer(v.x, to_int16(right_edge, sites::collapse_right_start), right_end, -1, [&] { plot_pixel(show); });
    show.timing.delay_seconds(0.05f, sites::collapse_pause);
    left_edge = to_single(static_cast<Extended>(left_edge) + erase_width, sites::collapse_left_edge);
    right_edge = to_single(static_cast<Extended>(right_edge) - erase_width, sites::collapse_right_edge);
    erase_width = to_single(static_cast<Extended>(erase_width) - kShrink, sites::collapse_width);
  });
}

void fading_dot(Show& show) {
  ShowVars& v = show.vars;
  v.x = 160;
  v.y = 100;
  for_integer(v.colour, kWhite, kBlack, -1, [&] {
    plot_pixel(show);
    show.timing.delay_seconds(0.1f, sites::fade_pause);
  });
}

}  // namespace

void scene_power_off(Show& show) {
  white_fill(show);
  show.timing.delay_seconds(2, sites::white_pause);
  closing_bars(show);
  collapse(show);
  fading_dot(show);
  // Back to text on the hardware; the display services still take 640x480 to be in force, so
  // their clear goes to the undecoded picture memory and the mode-0 select sets the mode again.
  show.video.set_mode(BiosMode::text80x25);
  show.display.clear_screen();
  show.display.set_screen_mode(ScreenMode::text80x25, sites::power_off_text_mode);
  show.display.print_text("POWER FAILURE...");
  show.display.end_line();
}

}  // namespace outro
