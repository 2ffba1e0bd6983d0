// The live tests' expected pictures, from the show run off-screen on virtual time.
#include "reference_pictures.h"

#include <algorithm>
#include <cstdio>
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

ShowPictures show_pictures(const std::filesystem::path& credits, std::uint32_t start_ticks) {
  struct Pauses : ShowObserver {
    void pause_started(const Show& show, std::string_view scene) override {
      decode_indexed(show.machine.vga(), pictures.pauses[std::string(scene)].emplace_back());
    }
    ShowPictures pictures;
  } observer;
  VirtualFrontEnd front_end;
  Machine machine(front_end, TickClock::at_tick(start_ticks), MachineConfig{.stores_per_second = 0});
  Show show(machine, ShowOptions{credits, &observer});
  run_show(show);
  decode_indexed(machine.vga(), observer.pictures.final_cursor_on, BlinkPhase{true, true});
  decode_indexed(machine.vga(), observer.pictures.final_cursor_off, BlinkPhase{false, true});
  return std::move(observer.pictures);
}

std::uint32_t pixel_rgb(const IndexedFrame& frame, int x, int y) {
  const Rgb8 c = frame.palette[frame.pixels[static_cast<std::size_t>(y) * frame.width + x]];
  return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

std::uint32_t area_mean_rgb(const IndexedFrame& frame, int place_width, int place_height, int x, int y) {
  // On a grid where a native pixel is place units and a place pixel native units, per axis.
  const std::int64_t nw = frame.width, nh = frame.height, pw = place_width, ph = place_height;
  const auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
  };
  std::int64_t sums[3] = {0, 0, 0};
  for (std::int64_t j = y * nh / ph; j < nh && j * ph < (y + 1) * nh; ++j) {
    const std::int64_t wy = overlap(j * ph, (j + 1) * ph, y * nh, (y + 1) * nh);
    for (std::int64_t i = x * nw / pw; i < nw && i * pw < (x + 1) * nw; ++i) {
      const std::int64_t w = wy * overlap(i * pw, (i + 1) * pw, x * nw, (x + 1) * nw);
      const std::uint32_t c = pixel_rgb(frame, static_cast<int>(i), static_cast<int>(j));
      sums[0] += w * (c >> 16);
      sums[1] += w * (c >> 8 & 0xFF);
      sums[2] += w * (c & 0xFF);
    }
  }
  const std::int64_t area = nw * nh;  // the weights add up to this
  std::uint32_t mean = 0;
  for (const std::int64_t sum : sums) mean = mean << 8 | static_cast<std::uint32_t>((2 * sum + area) / (2 * area));
  return mean;
}

bool shows_area_means(const std::function<std::uint32_t(int x, int y)>& seen_at, int width, int height,
                      const IndexedFrame& frame, int place_x, int place_y, int place_width, int place_height,
                      std::string* mismatch) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int px = x - place_x, py = y - place_y;
      const bool inside = px >= 0 && py >= 0 && px < place_width && py < place_height;
      const std::uint32_t expected = inside ? area_mean_rgb(frame, place_width, place_height, px, py) : 0;
      const std::uint32_t seen = seen_at(x, y);
      if (seen == expected) continue;
      if (mismatch) {
        char line[96];
        std::snprintf(line, sizeof line, "pixel %d,%d is %06x, not %06x", x, y, seen, expected);
        *mismatch = line;
      }
      return false;
    }
  }
  return true;
}

}  // namespace outro::testing
