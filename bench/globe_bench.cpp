// draw_globe for each of the five globes and for all five in a row, with instant drawing.
#include <benchmark/benchmark.h>

#include <array>

#include "offscreen/virtual_front_end.h"
#include "show/linear_drawing.h"

namespace outro::bench {
namespace {

// plot_pixel calls of each globe of kGlobes, as the loop rules give them.
constexpr std::array<int, kGlobes.size()> kGlobePoints = {24231, 24231, 11426, 7375, 3349};

struct GlobeStage {
  GlobeStage()
      : machine(front_end, TickClock::at_tick(0), MachineConfig{.stores_per_second = 0}), show(machine, ShowOptions{}) {
    machine.vga().set_mode(BiosMode::linear320x200);
  }
  void draw(const Globe& globe) {
    set_globe_arguments(show.vars, globe);
    draw_globe(show);
    benchmark::DoNotOptimize(machine.vga().linear().data());
  }
  VirtualFrontEnd front_end;
  Machine machine;
  Show show;
};

void BM_DrawGlobe(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  GlobeStage stage;
  for (auto _ : state) stage.draw(kGlobes[index]);
  state.SetItemsProcessed(state.iterations() * kGlobePoints[index]);
  state.SetLabel("globe " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_DrawGlobe)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_DrawFiveGlobes(benchmark::State& state) {
  GlobeStage stage;
  for (auto _ : state)
    for (const Globe& globe : kGlobes) stage.draw(globe);
  int points = 0;
  for (int globe_points : kGlobePoints) points += globe_points;
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_DrawFiveGlobes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
