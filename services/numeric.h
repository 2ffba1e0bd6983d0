// The show's arithmetic: 16-bit integers that wrap, singles in storage with extended evaluation,
// rounding to nearest-even, the counted-loop rules, sine and cosine with a 64-bit significand.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "services/run_time_error.h"

namespace outro {

// The precision in which expressions are evaluated: long double (on x86 the x87's 64-bit
// significand), or double where the build asks for it (cmake -DOUTRO_EXTENDED=double); over the
// show's arguments both give the same pictures.
#if OUTRO_EXTENDED_DOUBLE
using Extended = double;
#else
using Extended = long double;
#endif

// The bit pattern of a single.
inline std::uint32_t bits_of(float value) {
  static_assert(sizeof(float) == sizeof(std::uint32_t));
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Keeps the low 16 bits, as Integer arithmetic does without overflow check.
constexpr std::int16_t wrap16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

// The operations that can fail take the show's `site` of the call for the error report.

// Storing an extended value into a Real: rounds to single; overflow is run-time error 6,
// an invalid result (NaN) error 5.
float to_single(Extended value, ErrorSite site);
// Storing a real into an Integer: to nearest, ties to even; outside -32768..32767 is error 6.
std::int16_t to_int16(Extended value, ErrorSite site);
// The largest integer not greater than x.
Extended floor_real(Extended x);
// a / b with division by zero as run-time error 11.
Extended divide(Extended a, Extended b, ErrorSite site);

Extended sine(Extended radians);
Extended cosine(Extended radians);

// Integer counted loop: tests before every pass (counter <= limit for step +1, >= for step -1),
// then steps without overflow check. `limit` is evaluated once by the caller. A step that wraps
// the counter past the end of the 16-bit range ends the loop, so a limit of 32767 (or -32768
// counting down) cannot make it run forever.
template <typename Body>
void for_integer(std::int16_t& counter, std::int16_t start, std::int16_t limit, int step, Body&& body) {
  for (counter = start; step >= 0 ? counter <= limit : counter >= limit;) {
    body();
    const std::int32_t next = std::int32_t{counter} + step;
    counter = wrap16(next);
    if (next != counter) break;
  }
}

// Real counted loop: start, limit and step are singles; the step's sign bit picks the test;
// counter <- (counter + step) rounded to single after each pass; `site` is the loop's.
template <typename Body>
void for_real(float& counter, float start, float limit, float step, ErrorSite site, Body&& body) {
  const bool descending = std::signbit(step);
  for (counter = start; descending ? counter >= limit : counter <= limit;
       counter = to_single(static_cast<Extended>(counter) + step, site)) {
    body();
  }
}

}  // namespace outro
