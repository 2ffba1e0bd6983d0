// A machine on virtual time with its display services, for tests of the services.
#pragma once

#include <string>

#include "frontends/virtual_front_end.h"
#include "platform/machine.h"
#include "services/display.h"
#include "services/timing.h"

namespace outro::testing {

struct MachineFixture {
  explicit MachineFixture(std::uint32_t start_ticks = 0, MachineConfig config = {0, true})
      : machine(front_end, TickClock::at_tick(start_ticks), config), display(machine), timing(machine) {}

  // Row r (1-based) of the text cells as characters.
  std::string text_row(int r) const {
    std::string row;
    for (int c = 0; c < kTextColumns; ++c) row += static_cast<char>(machine.vga().cell(r - 1, c).code);
    return row;
  }
  std::uint8_t pixel(int x, int y) const { return machine.vga().planar()[y * kPlanarWidth + x]; }

  VirtualFrontEnd front_end;
  Machine machine;
  DisplayServices display;
  Timing timing;
};

}  // namespace outro::testing
