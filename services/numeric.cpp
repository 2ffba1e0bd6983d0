// Conversions and functions on reals with the show's rounding and fault rules.
#include "services/numeric.h"

namespace outro {

float to_single(Extended value) {
  if (std::isnan(value)) raise_error(5, ErrorSite::real_arithmetic);
  const float single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) raise_error(6, ErrorSite::real_arithmetic);
  return single;
}

std::int16_t to_int16(Extended value) {
  if (std::isnan(value)) raise_error(5, ErrorSite::to_int16);
  // The default rounding mode is to nearest, ties to even. lrint rounds in one instruction, where
  // nearbyint saves and restores the whole floating-point environment; only the inexact flag,
  // which nothing reads, tells them apart. Values beyond the range of long come back out of range.
  const long rounded = std::lrint(value);
  if (rounded < -32768 || rounded > 32767) raise_error(6, ErrorSite::to_int16);
  return static_cast<std::int16_t>(rounded);
}

Extended floor_real(Extended x) { return std::floor(x); }

Extended divide(Extended a, Extended b) {
  if (b == 0) raise_error(11, ErrorSite::real_arithmetic);
  return a / b;
}

Extended sine(Extended radians) { return std::sin(radians); }
Extended cosine(Extended radians) { return std::cos(radians); }

}  // namespace outro
