// Both light tables from one power law, evaluated by crt_functions' portable power.
#include "pipeline/crt_light.h"

#include "pipeline/crt_functions.h"

namespace outro {

namespace {

// kLinearWhite * (value / 255)^gamma, exact in double for every platform.
double light_of(double value) { return kLinearWhite * portable_pow(value / 255, kGamma); }

}  // namespace

LightTables::LightTables() : encoded_(kLinearWhite + 1) {
  for (int v = 0; v < 256; ++v) linear_[v] = static_cast<std::uint16_t>(light_of(v) + 0.5);
  // encoded_[l] counts the thresholds light_of(v - 1/2), v = 1..255, that l reaches.
  int value = 0;
  double next_threshold = light_of(0.5);
  for (int l = 0; l <= kLinearWhite; ++l) {
    while (value < 255 && l >= next_threshold) {
      ++value;
      next_threshold = value < 255 ? light_of(value + 0.5) : 0;
    }
    encoded_[l] = static_cast<std::uint8_t>(value);
  }
}

}  // namespace outro
