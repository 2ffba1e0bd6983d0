// A machine on virtual time with its display services, for tests of the services.
#pragma once

#include <string>

#include "offscreen/virtual_front_end.h"
#include "platform/machine.h"
#include "services/display.h"
#include "services/timing.h"

namespace outro::testing {

// Row r (1-based) of the text cells as characters.
inline std::string text_row(const Vga& vga, int r) {
  std::string row;
  for (int c = 0; c < kTextColumns; ++c) row += static_cast<char>(vga.cell(r - 1, c).code);
  return row;
}

struct MachineFixture {
  explicit MachineFixture(std::uint32_t start_ticks = 0, MachineConfig config = {.stores_per_second = 0})
      : machine(front_end, TickClock::at_tick(start_ticks), config), display(machine), timing(machine) {}

  std::string text_row(int r) const { return testing::text_row(machine.vga(), r); }
  std::uint8_t pixel(int x, int y) const { return machine.vga().planar()[y * kPlanarWidth + x]; }

  VirtualFrontEnd front_end;
  Machine machine;
  DisplayServices display;
  Timing timing;
};

}  // namespace outro::testing
