// The tick clock, tick-counted pauses, the clock in seconds and the generator.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "run_time_error_of.h"

namespace outro {
namespace {

constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

using testing::MachineFixture;

TEST(TickClock, CountsAtTheTimerRateFromTheStartTick) {
  const TickClock clock = TickClock::at_tick(100);
  EXPECT_EQ(clock.ticks_at(Nanos(0)), 100u);
  // One tick is 65536/1193180 s = 54,925,493.2 ns.
  EXPECT_EQ(clock.ticks_at(Nanos(54'925'493)), 100u);
  EXPECT_EQ(clock.ticks_at(Nanos(54'925'494)), 101u);
  EXPECT_EQ(clock.next_boundary_after(Nanos(0)), Nanos(54'925'494));
  EXPECT_EQ(clock.next_boundary_after(Nanos(54'925'494)), Nanos(109'850'987));
  // 18.2065 ticks per second over an hour.
  EXPECT_EQ(clock.ticks_at(std::chrono::hours(1)) - 100u, 65543u);
}

// The show's rates come from the timer's clock and divisor: the exact 1193180 / 65536 and the
// double nearest its inverse, whatever the build's rounding mode.
TEST(TickClock, TheShowsRatesAreTheTimersExactly) {
  EXPECT_EQ(kTicksPerSecond, static_cast<Extended>(18.20648193359375L));
  EXPECT_EQ(kSecondsPerTick, 0.05492549321979919);
}

TEST(TickClock, WrapsAtMidnight) {
  const TickClock clock = TickClock::at_tick(kTicksPerDay - 1);
  EXPECT_EQ(clock.ticks_at(clock.next_boundary_after(Nanos(0))), 0u);
}

TEST(TickClock, TimeOfDayStartKeepsThePhaseOfTheTick) {
  // Half a tick after the boundary of tick 10: the next boundary is half a tick away.
  const TickClock clock = TickClock::at_time_of_day(Nanos(576'717'679));
  EXPECT_EQ(clock.ticks_at(Nanos(0)), 10u);
  const Nanos next = clock.next_boundary_after(Nanos(0));
  EXPECT_NEAR(static_cast<double>(next.count()), 27'462'746.6, 2.0);
}

TEST(Pause, TickCountsOfTheShowsPauses) {
  const struct {
    float seconds;
    std::uint32_t ticks;
  } cases[] = {{0, 0}, {0.05f, 1}, {0.1f, 2}, {0.5f, 9}, {1, 18}, {2, 36}};
  for (const auto& c : cases) {
    EXPECT_EQ(pause_ticks(c.seconds), c.ticks) << c.seconds;
    MachineFixture m(1000);
    const Nanos before = m.machine.now();
    m.timing.delay_seconds(c.seconds, kSite);
    EXPECT_EQ(m.machine.tick_count() - 1000u, c.ticks);
    EXPECT_EQ(before, Nanos(0));
  }
}

TEST(Pause, LastsBetweenNMinusOneAndNTickPeriods) {
  MachineFixture m(0, MachineConfig{.stores_per_second = 1'000'000});
  m.machine.bill_stores(40'000);  // 40 ms of drawing: part-way into tick 0
  const Nanos start = m.machine.now();
  m.timing.delay_seconds(0.1f, kSite);
  const double periods = static_cast<double>((m.machine.now() - start).count()) / 54'925'493.2;
  EXPECT_GT(periods, 1.0);
  EXPECT_LE(periods, 2.0);
}

TEST(Pause, OutOfRangeIsError5BeforeAnyWait) {
  for (float s : {-0.01f, 86400.5f}) {
    SCOPED_TRACE(s);
    MachineFixture m;
    EXPECT_EQ(testing::error_number_of([&] { m.timing.delay_seconds(s, kSite); }), 5);
    EXPECT_EQ(m.machine.now(), Nanos(0));
  }
}

TEST(Pause, AcrossMidnightLastsAsLongAsAnyOther) {
  MachineFixture m(kTicksPerDay - 2);
  m.timing.delay_seconds(0.5f, kSite);
  EXPECT_EQ(m.machine.tick_count(), 7u);
}

TEST(ClockSeconds, SeedsFromTheTickCount) {
  MachineFixture at_zero(0);
  EXPECT_EQ(at_zero.timing.clock_seconds(), 0.0L);
  at_zero.timing.seed_rnd(at_zero.timing.clock_seconds(), kSite);
  EXPECT_EQ(at_zero.timing.rnd_state(), 0u);

  MachineFixture at_noon(786520);
  EXPECT_NEAR(static_cast<double>(at_noon.timing.clock_seconds()), 43199.99892723646, 1e-9);
  at_noon.timing.seed_rnd(at_noon.timing.clock_seconds(), kSite);
  EXPECT_EQ(at_noon.timing.rnd_state(), bits_of(43200.0f));
}

TEST(Rnd, FirstValuesFromStateZero) {
  MachineFixture m;
  const double expected[] = {0, 0.0313799395, 0.8610484669, 0.2025809651, 0.2729212669};
  for (double e : expected) EXPECT_NEAR(static_cast<double>(m.timing.rnd()), e, 1e-10);
}

TEST(Rnd, ResultsAreExactThirtyOneBitFractions) {
  MachineFixture m;
  m.timing.seed_rnd(12345.678L, kSite);
  for (int i = 0; i < 1000; ++i) {
    const Extended r = m.timing.rnd();
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1);
    EXPECT_EQ(std::ldexp(r, 31), std::floor(std::ldexp(r, 31)));
  }
}

}  // namespace
}  // namespace outro
