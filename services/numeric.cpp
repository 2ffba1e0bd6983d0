// Conversions and functions on reals with the show's rounding and fault rules.
#include "services/numeric.h"

#include "services/half_pi.h"

namespace outro {

float to_single(Extended value, ErrorSite site) {
  if (std::isnan(value)) raise_error(ErrorNumber::illegal_function_call, site);
  const float single = static_cast<float>(value);
  if (std::isinf(single) && !std::isinf(value)) raise_error(ErrorNumber::overflow, site);
  return single;
}

std::int16_t to_int16(Extended value, ErrorSite site) {
  if (std::isnan(value)) raise_error(ErrorNumber::illegal_function_call, site);
  // The default rounding mode is to nearest, ties to even. lrint rounds in one instruction, where
  // nearbyint saves and restores the whole floating-point environment; only the inexact flag,
  // which nothing reads, tells them apart. Values beyond the range of long come back out of range.
  const long rounded = std::lrint(value);
  if (rounded < -32768 || rounded > 32767) raise_error(ErrorNumber::overflow, site);
  return static_cast<std::int16_t>(rounded);
}

Extended floor_real(Extended x) { return std::floor(x); }

Extended divide(Extended a, Extended b, ErrorSite site) {
  if (b == 0) raise_error(ErrorNumber::division_by_zero, site);
  return a / b;
}

namespace {

constexpr Extended kTwoOverPi = 0xa2f9836e4e44152ap-64L;
// Beyond this, n could reach 2^16 and the products above would no longer be exact.
constexpr Extended kQuickReductionLimit = 65536;

// sin(x + quarter_turns * pi/2). The argument is reduced by the nearest multiple of pi/2 with the
// three-part constant, and the quadrant picks sine or cosine of the rest, which lies within about
// pi/4 of 0. The library's long double routines reduce every argument above pi/4 at full
// multi-word precision, several times slower; over the show's arguments the two agree to an ulp.
Extended sine_of_quadrant(Extended x, int quarter_turns) {
  if (!(std::fabs(x) <= kQuickReductionLimit)) return quarter_turns == 0 ? std::sin(x) : std::cos(x);
  const long n = std::lrint(x * kTwoOverPi);
  const Extended whole = static_cast<Extended>(n);
  const Extended rest = ((x - whole * kHalfPi.high) - whole * kHalfPi.middle) - whole * kHalfPi.low;
  switch ((n + quarter_turns) & 3) {
    case 0: return std::sin(rest);
    case 1: return std::cos(rest);
    case 2: return -std::sin(rest);
    default: return -std::cos(rest);
  }
}

}  // namespace

Extended sine(Extended radians) { return sine_of_quadrant(radians, 0); }
Extended cosine(Extended radians) { return sine_of_quadrant(radians, 1); }

}  // namespace outro
