// The end points and colours of the spiral's 34,897 lines, computed as the spiral scene computes them.
#pragma once

#include <cstdint>
#include <vector>

namespace outro::bench {

struct SpiralLine {
  float x2, y2;     // the far end point as draw_line receives it; the near one is (320, 240)
  std::int16_t k;   // the line's counter, its colour before the low four bits are kept
};

// The scene's loop and arithmetic from k = 11, the value the detuning bar leaves.
std::vector<SpiralLine> spiral_lines();

}  // namespace outro::bench
