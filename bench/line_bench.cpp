// draw_line over the spiral's lines against a bare integer Bresenham over the same pixels, in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/cpu_clock.h"
#include "bench/spiral_end_points.h"
#include "offscreen/virtual_front_end.h"
#include "services/display.h"
#include "services/line_clip.h"

namespace outro::bench {
namespace {

constexpr ErrorSite kSite{};  // no position: errors here are not reported

constexpr int kWidth = 640;

// The same raster as draw_line (traced from the left end, decision value 2 * minor - major), as a
// plain loop over a byte buffer, without rounding, clipping or billing.
void bresenham(std::uint8_t* pixels, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (x1 >= x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1);
  const int row_step = y2 >= y1 ? kWidth : -kWidth;
  std::uint8_t* p = pixels + y1 * kWidth + x1;
  *p = colour;
  if (dx >= dy) {
    for (int i = 0, d = 2 * dy - dx; i < dx; ++i) {
      if (d >= 0) p += row_step, d += 2 * dy - 2 * dx; else d += 2 * dy;
      *++p = colour;
    }
  } else {
    for (int i = 0, d = 2 * dx - dy; i < dy; ++i) {
      if (d >= 0) ++p, d += 2 * dx - 2 * dy; else d += 2 * dx;
      *(p += row_step) = colour;
    }
  }
}

struct Segment {
  PixelLine line;
  std::uint8_t colour;
};

void BM_SpiralDrawLineOverBresenham(benchmark::State& state) {
  const std::vector<SpiralLine> lines = spiral_lines();
  if (lines.size() != 34897) state.SkipWithError("the spiral does not have 34,897 lines");

  // The baseline gets the end points already clipped, so both draw exactly the same pixels.
  std::vector<Segment> segments;
  for (const SpiralLine& l : lines) {
    PixelLine line{320, 240, static_cast<int>(l.x2), static_cast<int>(l.y2)};
    if (clip_to_screen(line, kSite)) segments.push_back({line, static_cast<std::uint8_t>(l.k & 15)});
  }

  VirtualFrontEnd front_end;
  Machine machine(front_end, TickClock::at_tick(0), MachineConfig{.stores_per_second = 0});
  DisplayServices display(machine);
  display.set_screen_mode(ScreenMode::vga640x480, kSite);
  std::vector<std::uint8_t> buffer(kWidth * 480, 0);

  const auto run_draw_line = [&] {
    for (const SpiralLine& l : lines) display.draw_line(320, 240, l.x2, l.y2, l.k, kSite);
    benchmark::DoNotOptimize(machine.vga().planar().data());
  };
  const auto run_bresenham = [&] {
    for (const Segment& s : segments) bresenham(buffer.data(), s.line.x1, s.line.y1, s.line.x2, s.line.y2, s.colour);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  };
  run_draw_line();
  run_bresenham();
  const auto& planar = machine.vga().planar();
  if (!std::equal(planar.begin(), planar.end(), buffer.begin())) state.SkipWithError("the two pictures differ");

  Nanos draw_line_time{0}, bresenham_time{0};
  for (auto _ : state) {
    const Nanos t0 = thread_cpu_now();
    run_draw_line();
    const Nanos t1 = thread_cpu_now();
    run_bresenham();
    draw_line_time += t1 - t0;
    bresenham_time += thread_cpu_now() - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["draw_line_ms"] = to_ms(draw_line_time) / n;
  state.counters["bresenham_ms"] = to_ms(bresenham_time) / n;
  state.counters["ratio"] = static_cast<double>(draw_line_time.count()) / static_cast<double>(bresenham_time.count());
}
BENCHMARK(BM_SpiralDrawLineOverBresenham)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
