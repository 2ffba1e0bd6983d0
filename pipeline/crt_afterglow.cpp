// The afterglow's decay factors and step.
#include "pipeline/crt_afterglow.h"

#include <algorithm>

#include "pipeline/crt_functions.h"

namespace outro {

namespace {

constexpr double kLn10 = 2.302585092994045684017991454684364208;

}  // namespace

std::array<std::uint32_t, 3> afterglow_factors(const Phosphors& phosphors, Nanos elapsed) {
  std::array<std::uint32_t, 3> factors{};
  for (std::size_t c = 0; c < 3; ++c) {
    if (elapsed <= Nanos(0)) {
      factors[c] = 1u << 16;
      continue;
    }
    const double tenths = static_cast<double>(elapsed.count()) / static_cast<double>(phosphors.to_tenth[c].count());
    // 10^-tenths * 65536 < 1/2 from 5.2 tenths on.
    factors[c] = tenths >= 6 ? 0 : static_cast<std::uint32_t>(portable_exp(-tenths * kLn10) * 65536 + 0.5);
  }
  return factors;
}

bool fade_afterglow(std::uint16_t* glow, const std::uint16_t* light, std::size_t pixels,
                    const std::array<std::uint32_t, 3>& factors) {
  std::uint16_t above = 0;  // or of (glow - light) where glow stays above light: no branch in the loop
  for (std::size_t i = 0; i < 3 * pixels; i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t faded = (glow[i + c] * factors[c]) >> 16;
      const std::uint16_t kept = static_cast<std::uint16_t>(std::max<std::uint32_t>(faded, light[i + c]));
      above |= static_cast<std::uint16_t>(kept - light[i + c]);
      glow[i + c] = kept;
    }
  }
  return above != 0;
}

}  // namespace outro
