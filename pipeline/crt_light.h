// The monitor look's light in fixed point: 8-bit colour values to linear light and back (gamma 2.2).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace outro {

// Linear light of full white: linear values are 0 .. kLinearWhite (brighter sums are clipped).
inline constexpr int kLinearWhite = 32767;
inline constexpr double kGamma = 2.2;

class LightTables {
 public:
  LightTables();
  // An 8-bit colour value as linear light: round(kLinearWhite * (v / 255)^2.2).
  std::uint16_t linear(std::uint8_t value) const { return linear_[value]; }
  // Linear light 0 .. kLinearWhite as the nearest 8-bit value: the largest v whose threshold (the
  // light of v - 1/2) it reaches.
  std::uint8_t encoded(int linear) const { return encoded_[linear]; }
  const std::uint8_t* encoding() const { return encoded_.data(); }

 private:
  std::array<std::uint16_t, 256> linear_{};
  std::vector<std::uint8_t> encoded_;
};

}  // namespace outro
