// The spiral's lines from the scene's formulas: t from 1 to 350 by 0.01 in singles, k wrapping at 16 bits.
#include "bench/spiral_end_points.h"

#include "services/numeric.h"

namespace outro::bench {

constexpr ErrorSite kSite{};  // no position: errors here are not reported

std::vector<SpiralLine> spiral_lines() {
  std::vector<SpiralLine> lines;
  std::int16_t k = 11;
  float t = 0;
  for_real(t, 1, 350, 0.01f, kSite, [&] {
    const Extended angle = k;
    const std::int16_t dx = to_int16(t * cosine(angle), kSite);
    const std::int16_t dy = to_int16(t * sine(angle), kSite);
    lines.push_back({static_cast<float>(320 + dx), static_cast<float>(240 + dy), k});
    k = wrap16(k + 1);
  });
  return lines;
}

}  // namespace outro::bench
