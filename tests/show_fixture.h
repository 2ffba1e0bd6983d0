// One show on a virtual-time machine, for driving single scenes; records what it sees at each pause.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "offscreen/virtual_front_end.h"
#include "show/show.h"

namespace outro::testing {

// Calls `on_pause` at the start of every pause of the show.
class PauseWatcher : public ShowObserver {
 public:
  std::function<void(const Show&)> on_pause;
  int pauses = 0;
  void pause_started(const Show& show, std::string_view) override {
    ++pauses;
    if (on_pause) on_pause(show);
  }
};

struct ShowFixture {
  // stores_per_second 0 draws at once; 1e9 makes every billed store one nanosecond of emulated time.
  explicit ShowFixture(std::uint64_t stores_per_second = 0)
      : machine(front_end, TickClock::at_tick(0), MachineConfig{.stores_per_second = stores_per_second}),
        show(machine, ShowOptions{".", &watcher}) {}

  Vga& vga() { return machine.vga(); }
  std::string text_row(int r) const { return testing::text_row(machine.vga(), r); }

  VirtualFrontEnd front_end;
  Machine machine;
  PauseWatcher watcher;
  Show show;
};

}  // namespace outro::testing
