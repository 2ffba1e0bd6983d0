// What the fuzz targets share: a machine on virtual time that draws at once, and the check that
// ends the run with abort() when a rule is broken, which libFuzzer records with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "offscreen/virtual_front_end.h"
#include "platform/machine.h"

namespace outro::fuzzing {

// Names the broken rule on standard error and aborts.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "broken rule: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// The emulated PC from tick 0, with or without BIOS mode 12h, drawing at once.
struct VirtualMachine {
  explicit VirtualMachine(bool supports_640x480 = true)
      : machine(front_end, TickClock::at_tick(0),
                MachineConfig{.stores_per_second = 0, .supports_640x480 = supports_640x480}) {}
  VirtualFrontEnd front_end;
  Machine machine;
};

}  // namespace outro::fuzzing
