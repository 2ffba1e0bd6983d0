// Pauses on the real clock: the CPU a 2 s pause uses, and how late pause ends fall after their tick
// boundaries. The front end sleeps as a live one does, without a display.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/cpu_clock.h"
#include "host/real_time.h"
#include "platform/machine.h"
#include "services/timing.h"

namespace outro::bench {
namespace {

constexpr ErrorSite kSite{};  // no position: errors here are not reported

class SleepingFrontEnd : public FrontEnd {
 public:
  Nanos now() override { return time_.now(); }
  void poll_keys(Keyboard&) override {}
  void present(const FinishedFrame&) override {}
  void sleep_until(Nanos t) override { time_.sleep_until(t); }

 private:
  RealTime time_;
};

struct RealClockStage {
  RealClockStage() : clock(TickClock::at_time_of_day(host_time_of_day())), machine(front_end, clock), timing(machine) {}
  SleepingFrontEnd front_end;
  TickClock clock;
  Machine machine;
  Timing timing;
};

void BM_PauseTwoSecondsCpu(benchmark::State& state) {
  RealClockStage stage;
  Nanos cpu{0}, wall{0};
  for (auto _ : state) {
    const Nanos cpu_start = process_cpu_now(), wall_start = stage.front_end.now();
    stage.timing.delay_seconds(2.0f, kSite);
    cpu += process_cpu_now() - cpu_start;
    wall += stage.front_end.now() - wall_start;
  }
  state.counters["cpu_ms"] = to_ms(cpu) / static_cast<double>(state.iterations());
  state.counters["cpu_percent_of_core"] = 100.0 * static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
}
BENCHMARK(BM_PauseTwoSecondsCpu)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each iteration is a pause of one tick (0.05 s), which ends at the next tick boundary.
void BM_PauseEndAfterTickBoundary(benchmark::State& state) {
  RealClockStage stage;
  Nanos total{0}, worst{0};
  for (auto _ : state) {
    const Nanos boundary = stage.clock.next_boundary_after(stage.front_end.now());
    stage.timing.delay_seconds(0.05f, kSite);
    const Nanos late = stage.front_end.now() - boundary;
    total += late;
    worst = std::max(worst, late);
  }
  state.counters["mean_late_us"] = static_cast<double>(total.count()) / 1e3 / static_cast<double>(state.iterations());
  state.counters["max_late_us"] = static_cast<double>(worst.count()) / 1e3;
}
BENCHMARK(BM_PauseEndAfterTickBoundary)->Iterations(72)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
