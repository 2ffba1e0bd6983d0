// Sine and cosine with a 64-bit significand over every argument the show passes them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/half_pi.h"
#include "services/numeric.h"

namespace outro {
namespace {

constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

// Distance in units of the last place of the 64-bit significand, measured at the reference.
long double ulps_apart(long double value, long double reference) {
  const long double ulp = std::nextafter(std::fabs(reference), HUGE_VALL) - std::fabs(reference);
  return std::fabs(value - reference) / ulp;
}

// The spiral's angles (every 16-bit integer) and the globes' (singles from 1 to 60 by each step).
std::vector<Extended> show_arguments() {
  std::vector<Extended> arguments;
  for (int k = -32768; k <= 32767; ++k) arguments.push_back(k);
  for (float step : {0.1f, 0.15f, 0.2f, 0.3f}) {
    float angle = 0;
    for_real(angle, 1, 60, step, kSite, [&] { arguments.push_back(angle); });
  }
  return arguments;
}

TEST(SineCosine, AgreeWithTheLibraryToTheLastPlaceOverTheShowsArguments) {
  long double worst = 0;
  for (const Extended x : show_arguments()) {
    worst = std::max({worst, ulps_apart(sine(x), std::sin(x)), ulps_apart(cosine(x), std::cos(x))});
  }
  EXPECT_LE(worst, 1.0L);
}

TEST(SineCosine, QuadrantsAndLargeArguments) {
  const long double half_pi = std::acos(0.0L);
  for (int quadrant = -8; quadrant <= 8; ++quadrant) {
    const Extended x = quadrant * half_pi + 0.25L;
    EXPECT_LE(ulps_apart(sine(x), std::sin(x)), 1.0L) << quadrant;
    EXPECT_LE(ulps_apart(cosine(x), std::cos(x)), 1.0L) << quadrant;
  }
  // Outside the quick reduction the library reduces the argument itself.
  for (const Extended x : {65536.5L, -1e6L, 1e18L}) {
    EXPECT_EQ(sine(x), std::sin(x));
    EXPECT_EQ(cosine(x), std::cos(x));
  }
  EXPECT_TRUE(std::isnan(sine(NAN)));
  EXPECT_TRUE(std::isnan(cosine(HUGE_VALL)));
}

// The fewest leading significand bits that hold `x` exactly.
int significant_bits(Extended x) {
  int exponent = 0;
  Extended mantissa = std::frexp(x, &exponent);
  int bits = 0;
  while (mantissa != std::floor(mantissa)) {
    mantissa *= 2;
    ++bits;
  }
  return bits;
}

TEST(HalfPiSplit, ProductsWithEveryQuadrantCountAreExactAndThePartsAddUpToHalfPi) {
  EXPECT_EQ(kHalfPiExactBits, std::numeric_limits<Extended>::digits - 16);
  EXPECT_LE(significant_bits(kHalfPi.high), kHalfPiExactBits);
  EXPECT_LE(significant_bits(kHalfPi.middle), kHalfPiExactBits);
  EXPECT_GT(kHalfPi.middle, 0);
  // The middle part starts where the high part ends, and the low part where the middle one ends.
  EXPECT_LT(kHalfPi.middle, std::ldexp(Extended(1), -kHalfPiExactBits + 1));
  EXPECT_LT(kHalfPi.low, std::ldexp(Extended(1), -2 * kHalfPiExactBits + 1));
  EXPECT_EQ(kHalfPi.high + (kHalfPi.middle + kHalfPi.low), std::acos(Extended(0)));
}

}  // namespace
}  // namespace outro
