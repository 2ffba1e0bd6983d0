// The two drawing routines of the 320x200 scenes; both take their arguments in the show-level variables.
#pragma once

#include <array>
#include <cstdint>

#include "show/show.h"

namespace outro {

// The highest row plot_pixel accepts: row 200 lies in the hidden part of the 64 KiB window.
inline constexpr int kPlotLastRow = kLinearHeight;

// Stores the low 8 bits of `colour` at (`x`, `y`) of the mode-13h window when 0 <= x <= 319 and
// 0 <= y <= 200; otherwise does nothing. Every call, drawn or dropped, bills one store.
inline void plot_pixel(Show& show) {
  const ShowVars& v = show.vars;
  if (v.x >= 0 && v.x < kLinearWidth && v.y >= 0 && v.y <= kPlotLastRow) {
    // At most 200 * 320 + 319 = 64,319: always inside the window.
    show.video.store_linear(v.y * kLinearWidth + v.x, static_cast<std::uint8_t>(v.colour));
  }
  show.video.bill_store();
}

// One globe of the scene: the arguments draw_globe takes from the show-level variables.
struct Globe {
  std::int16_t colour, centre_x, centre_y, radius;
  float step;
};

// The five globes, left to right, in the order they are drawn.
inline constexpr std::array<Globe, 5> kGlobes = {{
    {118, 50, 50, 50, 0.1f}, {120, 130, 50, 40, 0.1f}, {121, 190, 50, 30, 0.15f},
    {122, 230, 50, 20, 0.2f}, {123, 255, 50, 10, 0.3f},
}};

// Puts `globe` into the show-level variables that draw_globe reads.
inline void set_globe_arguments(ShowVars& v, const Globe& globe) {
  v.colour = globe.colour;
  v.centre_x = globe.centre_x;
  v.centre_y = globe.centre_y;
  v.radius = globe.radius;
  v.step = globe.step;
}

// Draws the dotted globe given by `colour`, `centre_x`, `centre_y`, `radius` and `step`; leaves
// `x` and `y` at its last point.
void draw_globe(Show& show);

}  // namespace outro
