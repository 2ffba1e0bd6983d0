// pi/2 split into parts for argument reduction, exact for the width of the Extended type.
#pragma once

#include <cstdint>
#include <limits>

#include "services/numeric.h"

namespace outro {

namespace half_pi_detail {

// The first 320 bits of pi/2 (1.921fb54442d18469...), the integer bit being bit 3 of the first word.
constexpr std::uint64_t kHalfPiWords[] = {0x1921fb54442d1846, 0x9898cc51701b839a, 0x252049c1114cf98e,
                                          0x804177d4c7627364, 0x4a29410f31c6809b};
constexpr int kHalfPiBits = 64 * 5 - 3;

// The coefficient of 2^-j in pi/2.
constexpr int half_pi_bit(int j) { return static_cast<int>(kHalfPiWords[(j + 3) / 64] >> (63 - (j + 3) % 64)) & 1; }

// The bits first..first+count-1 of pi/2 as one number, rounded to nearest at its last bit when
// `rounded`; exact when count is at most the significand's width.
constexpr Extended half_pi_part(int first, int count, bool rounded) {
  Extended value = 0;
  for (int j = first; j < first + count; ++j) value = 2 * value + half_pi_bit(j);
  if (rounded) value += half_pi_bit(first + count);
  for (int j = 1; j < first + count; ++j) value /= 2;
  return value;
}

}  // namespace half_pi_detail

// pi/2 in three parts. The first two have 16 bits fewer than the significand, so that n times
// them is exact for every n below 2^16; the third is the rest rounded to the significand.
struct HalfPiSplit {
  Extended high, middle, low;
};
inline constexpr int kHalfPiExactBits = std::numeric_limits<Extended>::digits - 16;
inline constexpr HalfPiSplit kHalfPi = [] {
  using namespace half_pi_detail;
  constexpr int digits = std::numeric_limits<Extended>::digits;
  static_assert(2 * kHalfPiExactBits + digits < kHalfPiBits);
  return HalfPiSplit{half_pi_part(0, kHalfPiExactBits, false), half_pi_part(kHalfPiExactBits, kHalfPiExactBits, false),
                     half_pi_part(2 * kHalfPiExactBits, digits, true)};
}();

}  // namespace outro
