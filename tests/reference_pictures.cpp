// The live tests' expected pictures, from the show run off-screen on virtual time.
#include "reference_pictures.h"

#include <string_view>

#include "offscreen/snapshot_content.h"
#include "offscreen/virtual_front_end.h"
#include "show/show.h"

namespace outro::testing {

IndexedFrame credits_snapshot(const std::filesystem::path& credits, std::uint32_t start_ticks) {
  struct LastCreditsPause : ShowObserver {
    void pause_started(const Show& show, std::string_view scene) override {
      if (scene == "credits") picture = snapshot_content(show.machine.vga()).picture;
    }
    IndexedFrame picture;
  } observer;
  VirtualFrontEnd front_end;
  Machine machine(front_end, TickClock::at_tick(start_ticks), MachineConfig{.stores_per_second = 0});
  Show show(machine, ShowOptions{credits, &observer});
  run_show(show);
  return observer.picture;
}

std::uint32_t pixel_rgb(const IndexedFrame& frame, int x, int y) {
  const Rgb8 c = frame.palette[frame.pixels[static_cast<std::size_t>(y) * frame.width + x]];
  return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

}  // namespace outro::testing
