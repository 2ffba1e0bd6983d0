// The line spiral: 34,897 lines from the centre of the 640x480 screen, one radian and 0.01 pixel apart.
#include "services/numeric.h"
#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

void scene_spiral(Show& show) {
  show.display.set_screen_mode(ScreenMode::vga640x480, sites::spiral_mode);
  show.timing.delay_seconds(2, sites::spiral_pause);
  float t = 0;
  for_real(t, 1, 350, 0.01f, sites::spiral_loop, [&] {
    const Extended angle = show.vars.k;
    const std::int16_t dx = to_int16(t * cosine(angle), sites::spiral_dx);
    const std::int16_t dy = to_int16(t * sine(angle), sites::spiral_dy);
    show.display.draw_line(320, 240, static_cast<float>(320 + dx), static_cast<float>(240 + dy), show.vars.k,
                           sites::spiral_line);
    show.vars.k = wrap16(show.vars.k + 1);
  });
}

}  // namespace outro
