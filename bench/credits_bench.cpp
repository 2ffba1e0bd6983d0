// The credits scroller over a 2,000-line credits file on the 640x480 screen, with instant drawing.
#include <benchmark/benchmark.h>

#include <string>

#include "offscreen/virtual_front_end.h"
#include "show/show.h"
#include "tests/temp_folder.h"

namespace outro::bench {
namespace {

constexpr ErrorSite kSite{};  // no position: errors here are not reported

constexpr int kCreditLines = 2000;

// A fresh folder holding a credits file of `lines` numbered lines of varied length; removed on exit.
struct CreditsFolder : testing::TempFolder {
  explicit CreditsFolder(int lines) {
    std::string bytes;
    for (int i = 1; i <= lines; ++i)
      bytes += "Credit line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 60), '.') + "\r\n";
    write(kCreditsFileName, bytes);
  }
};

void BM_CreditsScroller2000Lines(benchmark::State& state) {
  const CreditsFolder folder(kCreditLines);
  VirtualFrontEnd front_end;
  Machine machine(front_end, TickClock::at_tick(0), MachineConfig{.stores_per_second = 0});
  Show show(machine, ShowOptions{folder.path()});
  load_credits(show);
  if (show.vars.credit_count != kCreditLines + 1) state.SkipWithError("the credits file was not read");
  show.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  for (auto _ : state) {
    scene_credits(show);
    benchmark::DoNotOptimize(machine.vga().planar().data());
  }
  state.SetItemsProcessed(state.iterations() * kCreditLines);
}
BENCHMARK(BM_CreditsScroller2000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
