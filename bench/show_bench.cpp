// The whole show off-screen on the virtual clock with instant drawing and the default credits file.
#include <benchmark/benchmark.h>

#include "offscreen/offscreen_run.h"

namespace outro::bench {
namespace {

void BM_WholeShowOffscreen(benchmark::State& state) {
  OffscreenOptions options;
  options.stores_per_second = 0;
  options.credits_directory = OUTRO_SOURCE_DIR "/data";
  for (auto _ : state) {
    const OffscreenResult result = run_offscreen(options);
    if (result.outcome.exit_status != 0 || result.outcome.error) state.SkipWithError("the show did not end normally");
    benchmark::DoNotOptimize(result.final_screen.get());
  }
}
BENCHMARK(BM_WholeShowOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
