// draw_globe for each of the five globes and for all five in a row, with instant drawing.
#include <benchmark/benchmark.h>

#include <array>

#include "frontends/virtual_front_end.h"
#include "show/linear_drawing.h"

namespace outro::bench {
namespace {

struct Globe {
  std::int16_t colour, centre_x, centre_y, radius;
  float step;
  int points;  // plot_pixel calls the loop rules give
};

constexpr std::array<Globe, 5> kGlobes = {{
    {118, 50, 50, 50, 0.1f, 24231}, {120, 130, 50, 40, 0.1f, 24231}, {121, 190, 50, 30, 0.15f, 11426},
    {122, 230, 50, 20, 0.2f, 7375}, {123, 255, 50, 10, 0.3f, 3349},
}};

struct GlobeStage {
  GlobeStage() : machine(front_end, TickClock::at_tick(0), MachineConfig{0, true}), show(machine, ShowOptions{}) {
    machine.vga().set_mode(BiosMode::linear320x200);
  }
  void draw(const Globe& g) {
    show.vars.colour = g.colour;
    show.vars.centre_x = g.centre_x;
    show.vars.centre_y = g.centre_y;
    show.vars.radius = g.radius;
    show.vars.step = g.step;
    draw_globe(show);
    benchmark::DoNotOptimize(machine.vga().linear().data());
  }
  VirtualFrontEnd front_end;
  Machine machine;
  Show show;
};

void BM_DrawGlobe(benchmark::State& state) {
  const Globe& globe = kGlobes[static_cast<std::size_t>(state.range(0))];
  GlobeStage stage;
  for (auto _ : state) stage.draw(globe);
  state.SetItemsProcessed(state.iterations() * globe.points);
  state.SetLabel("globe " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_DrawGlobe)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_DrawFiveGlobes(benchmark::State& state) {
  GlobeStage stage;
  for (auto _ : state)
    for (const Globe& globe : kGlobes) stage.draw(globe);
  int points = 0;
  for (const Globe& globe : kGlobes) points += globe.points;
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_DrawFiveGlobes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
