// How the services and the show stop the script: run-time errors and the Ctrl+Break request.
#pragma once

#include <cstdint>
#include <string>

namespace outro {

// Fixed program positions reported after " at pgm-ctr:", one per operation that can fail.
enum class ErrorSite : std::uint32_t {
  locate = 4177,
  char_of_code = 4203,
  set_screen_mode = 4249,
  draw_line = 4316,
  delay = 4388,
  to_int16 = 4412,
  real_arithmetic = 4450,
  credits_open = 1342,
  credits_read = 1398,
  credits_store = 1421,
  credits_grow = 1467,
};

// A run-time error: unwinds the script to the error report of the show.
struct RunTimeError {
  int number = 0;  // 1..255
  ErrorSite site{};
  std::string detail;  // the host's own words on the cause, for the standard-error line; may be empty
};

// Ctrl+Break seen by the text output: unwinds the script to the end sequence.
struct BreakRequest {};

[[noreturn]] inline void raise_error(int number, ErrorSite site, std::string detail = {}) {
  throw RunTimeError{number, site, std::move(detail)};
}

}  // namespace outro
