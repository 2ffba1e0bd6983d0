// The CTest label a test runs under, and the check that keeps each kind of test under its label.
#pragma once

namespace outro::testing {

// In rising order: what a test under the label may start besides the test binary itself.
enum class TestLabel {
  unit,      // nothing: in-process only
  programs,  // the built programs and tools as child processes
  live,      // a real X server, window manager or tmux as well
};

// Throws when the test runs under a label below `needed` (OUTRO_TEST_LABEL, set by CTest), with the
// line to change in tests/CMakeLists.txt; outside CTest every test may do everything.
void require_label(TestLabel needed);

}  // namespace outro::testing
