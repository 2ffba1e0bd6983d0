// The machine's pacing on a host clock with faults: slow pictures, late and coarse sleeps, a stopped
// process. The show keeps its schedule against the same show on virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "offscreen/offscreen_run.h"
#include "temp_folder.h"

namespace outro {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t kStartTicks = 1000;
constexpr std::uint64_t kStoresPerSecond = 1'500'000;  // the default drawing speed

// What the fake host's operations cost in host time.
struct HostFaults {
  Nanos present_cost{0};   // each picture takes this long
  Nanos sleep_late{0};     // every sleep wakes this much after its deadline
  Nanos sleep_grain{0};    // sleeps wake only on multiples of this (coarse timers)
  Nanos stop_at{-1};       // at this host time the whole process is stopped...
  Nanos stop_length{0};    // ...for this long
};

// A host clock under the test's control; it moves only in sleeps and pictures.
class FaultyHost : public FrontEnd {
 public:
  explicit FaultyHost(HostFaults faults) : faults_(faults) {}

  Nanos now() override { return now_; }
  void poll_keys(Keyboard& keyboard) override {
    if (key_at >= Nanos(0) && now_ >= key_at && !key_given_) {
      keyboard.key_pressed(KeyPress{0, 'x', false, false, false});
      key_given_ = true;
    }
  }
  bool wants_every_refresh() const override { return !skips_unchanged_frames; }
  bool wakes_for_keys() const override { return wakes_on_keys; }
  bool blinks_still_screens() const override { return blinks_itself; }
  bool draws_cursor() const override { return cursor_drawn; }
  void present(const FinishedFrame& frame) override {
    ++presents;
    cursor_flips += presents > 1 && frame.phase().cursor_on != last_cursor_on;
    last_cursor_on = frame.phase().cursor_on;
    advance_to(now_ + faults_.present_cost);
  }
  void sleep_until(Nanos t) override {
    ++sleeps;
    t = std::max(t, now_);
    if (wakes_on_keys && !key_given_ && key_at > now_ && key_at < t) t = key_at;  // the key ends the sleep
    if (faults_.sleep_grain > Nanos(0)) t = (t + faults_.sleep_grain - Nanos(1)) / faults_.sleep_grain * faults_.sleep_grain;
    advance_to(t + faults_.sleep_late);
  }

  bool skips_unchanged_frames = false;
  bool wakes_on_keys = false;
  bool blinks_itself = false;
  bool cursor_drawn = true;
  Nanos key_at{-1};  // a key is pressed at this host time
  int presents = 0;
  int sleeps = 0;
  int cursor_flips = 0;  // changes of the cursor's blink phase between presented frames

 private:
  bool last_cursor_on = false;
  bool key_given_ = false;
  void advance_to(Nanos t) {
    now_ = t;
    if (!stopped_ && faults_.stop_at >= Nanos(0) && now_ >= faults_.stop_at) {
      stopped_ = true;
      now_ += faults_.stop_length;
    }
  }

  HostFaults faults_;
  Nanos now_{0};
  bool stopped_ = false;
};

struct PacedRun {
  Nanos host_length;      // host time the show took
  Nanos emulated_length;  // the machine's time at the end
  int presents;
};

PacedRun run_on_host(const HostFaults& faults, const std::filesystem::path& credits) {
  FaultyHost host(faults);
  Machine machine(host, TickClock::at_tick(kStartTicks), MachineConfig{.stores_per_second = kStoresPerSecond});
  Show show(machine, ShowOptions{credits, nullptr});
  EXPECT_EQ(run_show(show).exit_status, 0);
  return {host.now(), machine.now(), host.presents};
}

struct PacingOnFaultyHosts : ::testing::Test {
  void SetUp() override {
    folder.write(kCreditsFileName, "first\r\nsecond\r\nthird\r\n");
    OffscreenOptions options;
    options.start_ticks = kStartTicks;
    options.stores_per_second = kStoresPerSecond;
    options.credits_directory = folder.path();
    paced_length = run_offscreen(options).length;
  }
  testing::TempFolder folder;
  Nanos paced_length{0};
};

TEST_F(PacingOnFaultyHosts, TheShowEndsOnTimeAndDrawsTheSameTimeline) {
  const struct {
    const char* name;
    HostFaults faults;
    Nanos late_by_at_most;  // how much after the paced length the host may end
  } cases[] = {
      {"a perfect host", {}, milliseconds(1)},
      {"every picture takes 30 ms", {.present_cost = milliseconds(30)}, milliseconds(31)},
      {"every sleep wakes 3 ms late", {.sleep_late = milliseconds(3)}, milliseconds(4)},
      {"timers fire on 4 ms steps", {.sleep_grain = milliseconds(4)}, milliseconds(5)},
      {"all of them at once",
       {.present_cost = milliseconds(30), .sleep_late = milliseconds(3), .sleep_grain = milliseconds(4)},
       milliseconds(38)},
  };
  ASSERT_GT(paced_length, seconds(20));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PacedRun run = run_on_host(c.faults, folder.path());
    // The machine went through exactly the moments of the virtual run: the same pauses, the same drawing.
    EXPECT_EQ(run.emulated_length, paced_length);
    EXPECT_GE(run.host_length, paced_length - milliseconds(1));
    EXPECT_LE(run.host_length, paced_length + c.late_by_at_most);
  }
}

TEST_F(PacingOnFaultyHosts, SlowPicturesAreDroppedNotWaitedFor) {
  const PacedRun fast = run_on_host({}, folder.path());
  const PacedRun slow = run_on_host({.present_cost = milliseconds(30)}, folder.path());
  // A 30 ms picture leaves room for one about every 30 ms, not one per 14-17 ms refresh.
  EXPECT_LE(slow.presents, static_cast<int>(paced_length / milliseconds(30)) + 1);
  EXPECT_GT(slow.presents, static_cast<int>(paced_length / milliseconds(40)));
  EXPECT_GT(fast.presents, 2 * slow.presents);
}

TEST_F(PacingOnFaultyHosts, AStoppedProcessResumesWhereItStopped) {
  // Stopped for 5 s in the middle of the spiral's drawing and at a later pause.
  for (const Nanos stop_at : {Nanos(milliseconds(6'500)), Nanos(seconds(15))}) {
    SCOPED_TRACE(stop_at.count());
    const PacedRun run = run_on_host({.stop_at = stop_at, .stop_length = seconds(5)}, folder.path());
    // The missed time is not raced through: the show ends 5 s late, less at most the lag bound and
    // two ticks, since pauses go on counting whole ticks of the real clock.
    const Nanos tick = TickClock::at_tick(0).next_boundary_after(Nanos(0));
    EXPECT_GE(run.host_length, paced_length + seconds(5) - kMaxLag - 2 * tick);
    EXPECT_LE(run.host_length, paced_length + seconds(5) + milliseconds(1));
  }
}

TEST(Pacing, APauseEndsOnTheTickBoundaryOfTheHostClock) {
  // Each sleep wakes 7 ms late; the pause ends on the boundary itself and the lag is made up after it.
  FaultyHost host({.sleep_late = milliseconds(7)});
  Machine machine(host, TickClock::at_tick(0), MachineConfig{.stores_per_second = 0});
  const TickClock clock = TickClock::at_tick(0);
  Nanos boundary{0};
  for (std::uint32_t tick = 1; tick <= 3; ++tick) {
    machine.wait_for_tick_change();
    boundary = clock.next_boundary_after(boundary);
    EXPECT_EQ(machine.now(), boundary);
    EXPECT_GE(host.now(), boundary);
    EXPECT_EQ(machine.tick_count(), tick);
  }
}

TEST(Pacing, DrawingBehindTheHostRunsOnWithoutSleeping) {
  FaultyHost host({.present_cost = milliseconds(50)});
  Machine machine(host, TickClock::at_tick(0), MachineConfig{.stores_per_second = 1'000'000});
  machine.bill_stores(1'000);  // 1 ms of drawing: waits for the host, which shows a 50 ms picture
  const Nanos after_picture = host.now();
  ASSERT_EQ(host.presents, 1);
  ASSERT_EQ(after_picture, milliseconds(50));
  machine.bill_stores(48'000);  // 48 ms more: still behind the host, so no sleep and no picture
  EXPECT_EQ(host.now(), after_picture);
  EXPECT_EQ(host.presents, 1);
  EXPECT_EQ(machine.now(), milliseconds(49));
}

TEST(Pacing, TheLagIsBoundedAndTheScheduleThenFollowsTheHost) {
  FaultyHost host({.stop_at = Nanos(0), .stop_length = seconds(3)});
  Machine machine(host, TickClock::at_tick(0), MachineConfig{.stores_per_second = 1'000'000});
  machine.bill_stores(1'000);  // the first wait is where the process stops for 3 s
  EXPECT_EQ(machine.now(), seconds(3) - kMaxLag);
  const Nanos stopped_until = host.now();
  machine.bill_stores(100'000);  // the 100 ms of drawing owed are made up without sleeping
  EXPECT_EQ(host.now(), stopped_until);
  machine.bill_stores(10'000);  // then drawing waits for the host again
  EXPECT_GT(host.now(), stopped_until);
}

TEST(Pacing, AFrontEndThatSkipsUnchangedFramesIsWokenForBlinkChangesAloneWhileWaiting) {
  const auto hold_one_second = [](bool skips_unchanged_frames) {
    FaultyHost host({});
    host.skips_unchanged_frames = skips_unchanged_frames;
    Machine machine(host, TickClock::at_tick(0), MachineConfig{0, true});
    for (int tick = 0; tick < 18; ++tick) machine.wait_for_tick_change();
    return std::pair{host.presents, host.cursor_flips};
  };
  const auto [every_refresh, flips_seen_by_every_refresh] = hold_one_second(false);
  const auto [skipping, flips_seen_skipping] = hold_one_second(true);
  // About 70 refreshes in the second; the cursor toggles every 8 of them.
  EXPECT_GE(every_refresh, 68);
  EXPECT_EQ(flips_seen_by_every_refresh, 8);
  EXPECT_EQ(flips_seen_skipping, flips_seen_by_every_refresh);  // no blink is missed
  EXPECT_LE(skipping, 18 + 9);                                  // one refresh per tick's wait and the blink changes
}

// Waiting for a key on a front end that wakes for keys sleeps from blink change to blink change and
// ends when the key comes; elsewhere it looks at every tick. Either way every blink is shown.
TEST(Pacing, WaitingForAKeyWakesOnlyForBlinkChangesAndTheKeyWhereTheFrontEndWakesForKeys) {
  for (const bool wakes : {true, false}) {
    SCOPED_TRACE(wakes);
    FaultyHost host({});
    host.skips_unchanged_frames = true;
    host.wakes_on_keys = wakes;
    host.key_at = std::chrono::milliseconds(2005);
    Machine machine(host, TickClock::at_tick(0), MachineConfig{0, true});
    machine.wait_for_key();
    if (wakes) {
      EXPECT_EQ(host.now(), host.key_at) << "the key ends the wait at once";
    } else {
      EXPECT_LE(host.now() - host.key_at, TickClock::at_tick(0).next_boundary_after(Nanos(0))) << "within a tick";
    }
    EXPECT_EQ(machine.keyboard().keys_waiting(), 1);
    // About 140 refreshes in the 2 s; the cursor toggles every 8 of them.
    EXPECT_EQ(host.cursor_flips, 17);
    if (wakes) {
      EXPECT_LE(host.sleeps, 18 + 1);  // the blink changes, and the sleep the key ended
    } else {
      EXPECT_GE(host.sleeps, 36);  // every tick boundary too
    }
  }
}

// A front end that blinks a still screen by itself is given one refresh per wait: each tick's wait
// shows one, and waiting for a key it is not woken again until the key.
TEST(Pacing, AFrontEndThatBlinksStillScreensItselfGetsTheFirstRefreshOfEachWaitAlone) {
  FaultyHost host({});
  host.skips_unchanged_frames = true;
  host.wakes_on_keys = true;
  host.blinks_itself = true;
  host.key_at = std::chrono::milliseconds(3005);
  Machine machine(host, TickClock::at_tick(0), MachineConfig{0, true});
  for (int tick = 0; tick < 18; ++tick) machine.wait_for_tick_change();
  EXPECT_EQ(host.presents, 18);
  const int sleeps_before = host.sleeps;
  machine.wait_for_key();
  EXPECT_EQ(host.now(), host.key_at);
  EXPECT_EQ(host.presents, 18 + 1);
  EXPECT_LE(host.sleeps - sleeps_before, 2);  // to the first refresh (if not due yet), and the sleep the key ended
}

// A front end that does not draw the cursor is not woken for its blinks: waiting for a key on a
// screen where nothing else blinks, only for a look each second.
TEST(Pacing, AFrontEndThatDoesNotDrawTheCursorIsNotWokenForItsBlinks) {
  FaultyHost host({});
  host.skips_unchanged_frames = true;
  host.wakes_on_keys = true;
  host.cursor_drawn = false;
  host.key_at = std::chrono::milliseconds(2005);
  Machine machine(host, TickClock::at_tick(0), MachineConfig{0, true});
  machine.wait_for_key();
  EXPECT_EQ(host.now(), host.key_at);
  EXPECT_EQ(host.presents, 1);
  EXPECT_LE(host.sleeps, 1 + 2 + 1);  // to the first refresh, a look each second, the sleep the key ended
}

}  // namespace
}  // namespace outro
