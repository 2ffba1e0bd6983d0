// The afterglow's decay factor and step.
#include "pipeline/crt_afterglow.h"

#include <algorithm>

#include "pipeline/crt_functions.h"

namespace outro {

std::uint32_t afterglow_factor(Nanos elapsed) {
  if (elapsed <= Nanos(0)) return 1u << 16;
  if (elapsed >= 12 * kAfterglowTime) return 0;  // exp(-12) * 65536 < 1/2
  const double ratio = static_cast<double>(elapsed.count()) / static_cast<double>(kAfterglowTime.count());
  return static_cast<std::uint32_t>(portable_exp(-ratio) * 65536 + 0.5);
}

bool fade_afterglow(std::uint16_t* glow, const std::uint16_t* light, std::size_t count, std::uint32_t factor) {
  std::uint16_t above = 0;  // or of (glow - light) where glow stays above light: no branch in the loop
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t faded = (glow[i] * factor) >> 16;
    const std::uint16_t kept = static_cast<std::uint16_t>(std::max<std::uint32_t>(faded, light[i]));
    above |= static_cast<std::uint16_t>(kept - light[i]);
    glow[i] = kept;
  }
  return above != 0;
}

}  // namespace outro
