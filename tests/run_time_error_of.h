// The run-time error a call raises, so that a test reads like the rule it checks:
// EXPECT_EQ(error_number_of([&] { m.display.locate(0, 1, kSite); }), 5).
#pragma once

#include <optional>

#include "services/run_time_error.h"

namespace outro::testing {

// The RunTimeError that `call` raises, or nothing when it returns.
template <typename Call>
std::optional<RunTimeError> run_time_error_of(Call&& call) {
  try {
    call();
  } catch (const RunTimeError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the run-time error that `call` raises; 0 (no run-time error has it) when it returns.
template <typename Call>
int error_number_of(Call&& call) {
  const std::optional<RunTimeError> error = run_time_error_of(call);
  return error ? error->number() : 0;
}

}  // namespace outro::testing
