// The show session's follow-ups: the loop's next plays on the running tick clock, equal to a run from
// that tick; Ctrl+Break and keys in the hold and the pause; the next plays a face asks for.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/png_file.h"
#include "offscreen/offscreen_run.h"
#include "offscreen/snapshot_content.h"
#include "offscreen/snapshot_moments.h"
#include "session/show_session.h"
#include "temp_folder.h"

namespace outro {
namespace {

const std::filesystem::path kShippedCredits = std::filesystem::path(OUTRO_SOURCE_DIR) / "data";

constexpr KeyPress kCtrlBreak{kScanScrollLockBreak, 0, true, false, false};
constexpr KeyPress kSpace{0x39, ' ', false, false, false};

// Every snapshot of every play as the snapshot files hold it, by play.
class RecordedPlays final : public SnapshotMoments {
 public:
  struct Moment {
    std::string name;  // numbered within the play
    std::string png;
    std::string text;
  };
  void next_play() { plays.emplace_back(); }
  std::vector<std::vector<Moment>> plays;

 protected:
  void take(const Vga& vga, const std::string& name) override {
    const SnapshotContent content = snapshot_content(vga);
    const std::vector<std::uint8_t> png = encode_indexed_png(content.picture);
    plays.back().push_back({name, std::string(png.begin(), png.end()), content.text.value_or("")});
  }
};

// What a loop did: each play's start tick and length.
struct LoopRun {
  std::vector<std::uint32_t> start_ticks;
  std::vector<Nanos> lengths;
  int plays = 0;
  bool host_quit = false;
};

// Runs a loop on virtual time until `plays` shows have started, the last one ended at once.
LoopRun run_loop(std::uint32_t start_ticks, std::uint64_t speed, int plays, RecordedPlays* recorded,
                 const std::vector<std::pair<Nanos, KeyPress>>& keys = {}) {
  VirtualFrontEnd front_end;
  for (const auto& [at, key] : keys) front_end.schedule_key(at, key);
  LoopRun run;
  SessionPlan plan;
  plan.first = PlayPlan{TickClock::at_tick(start_ticks), kShippedCredits, recorded};
  plan.machine.stores_per_second = speed;
  plan.after = AfterShow::loop;
  Nanos started{0};
  plan.play_started = [&](Machine& machine) {
    if (static_cast<int>(run.start_ticks.size()) == plays - 1) throw HostQuit{};
    run.start_ticks.push_back(machine.tick_count());
    started = front_end.now();
    if (recorded) recorded->next_play();
  };
  plan.play_ended = [&](Machine& machine, const ShowOutcome&) { run.lengths.push_back(machine.now()); };
  const SessionEnd end = ShowSession(front_end, std::move(plan)).run();
  run.plays = end.plays;
  run.host_quit = end.host_quit;
  return run;
}

// The tick count where a loop's pause after a show of `length` started at `start_ticks` ends: the
// first tick boundary at least kLoopPause after the show's end.
std::uint32_t tick_after_pause(std::uint32_t start_ticks, Nanos length) {
  const TickClock clock = TickClock::at_tick(start_ticks);
  return clock.ticks_at(clock.next_boundary_after(length + kLoopPause - Nanos(1)));
}

// The virtual time a show with the shipped credits takes from tick 0 at speed max.
// A virtual front end that ends a hold as the page's does when the visitor asks for a new play: by
// HostQuit, here at the first sleep that reaches the time end_hold_at set. It counts the hold's
// sleeps; as the page's and the window's, it does nothing with unchanged frames and may wake for keys.
class HoldEndingFrontEnd final : public VirtualFrontEnd {
 public:
  explicit HoldEndingFrontEnd(bool wakes_for_keys) : wakes_for_keys_(wakes_for_keys) {}
  bool wants_every_refresh() const override { return false; }
  bool wakes_for_keys() const override { return wakes_for_keys_; }
  void sleep_until(Nanos t) override {
    VirtualFrontEnd::sleep_until(t);
    if (!hold_end_) return;
    ++hold_sleeps;
    if (now() >= *hold_end_) {
      hold_end_.reset();
      throw HostQuit{};
    }
  }
  void end_hold_at(Nanos at) {
    hold_end_ = at;
    hold_sleeps = 0;
  }
  int hold_sleeps = 0;

 private:
  bool wakes_for_keys_;
  std::optional<Nanos> hold_end_;
};

Nanos shipped_show_length() {
  OffscreenOptions options;
  options.credits_directory = kShippedCredits;
  return run_offscreen(options).length;
}

struct LoopCase {
  std::uint32_t start_ticks;
  std::uint64_t speed;
};

TEST(ShowSessionLoop, TheSecondPlayEqualsARunFromTheTickWhereThePauseEnded) {
  // The second case runs past midnight: the count wraps to 0.
  for (const LoopCase& c : {LoopCase{655360, 0}, LoopCase{kTicksPerDay - 40, kDefaultStoresPerSecond}}) {
    SCOPED_TRACE(c.start_ticks);
    RecordedPlays recorded;
    const LoopRun run = run_loop(c.start_ticks, c.speed, 3, &recorded);
    ASSERT_EQ(run.start_ticks.size(), 2u);
    EXPECT_TRUE(run.host_quit);
    const std::uint32_t second = tick_after_pause(c.start_ticks, run.lengths[0]);
    EXPECT_EQ(run.start_ticks[1], second);

    testing::TempFolder folder;
    OffscreenOptions alone;
    alone.start_ticks = second;
    alone.stores_per_second = c.speed;
    alone.credits_directory = kShippedCredits;
    alone.snapshot_directory = folder.path() / "alone";
    const OffscreenResult reference = run_offscreen(alone);
    ASSERT_TRUE(reference.snapshots_written);
    EXPECT_EQ(run.lengths[1], reference.length);

    const std::vector<RecordedPlays::Moment>& play = recorded.plays[1];
    ASSERT_EQ(play.size(), reference.snapshots.size());
    for (std::size_t i = 0; i < play.size(); ++i) {
      const std::string& name = reference.snapshots[i];
      SCOPED_TRACE(name);
      EXPECT_EQ(play[i].name, name);
      EXPECT_TRUE(play[i].png == testing::file_bytes(*alone.snapshot_directory / (name + ".png")));
      EXPECT_EQ(play[i].text, testing::file_bytes(*alone.snapshot_directory / (name + ".txt")));
    }
  }
}

TEST(ShowSessionLoop, CtrlBreakSkipsThePauseOtherKeysDoNot) {
  const Nanos length = shipped_show_length();
  const TickClock clock = TickClock::at_tick(0);
  const auto next_tick = [&](Nanos after) { return clock.ticks_at(clock.next_boundary_after(after)); };
  struct Case {
    const char* what;
    std::vector<std::pair<Nanos, KeyPress>> keys;
    std::uint32_t second_start;
  };
  const Nanos in_pause = length + std::chrono::seconds(3);
  const std::vector<Case> cases = {
      {"a key in the pause", {{in_pause, kSpace}}, tick_after_pause(0, length)},
      {"Ctrl+Break in the pause", {{in_pause, kCtrlBreak}}, next_tick(in_pause)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopRun run = run_loop(0, 0, 3, nullptr, c.keys);
    ASSERT_EQ(run.start_ticks.size(), 2u);
    EXPECT_EQ(run.start_ticks[1], c.second_start);
  }
  // Ctrl+Break during the show ends it at its next text; the next play follows on the next tick.
  const LoopRun broken = run_loop(0, 0, 3, nullptr, {{std::chrono::seconds(1), kCtrlBreak}});
  ASSERT_EQ(broken.lengths.size(), 2u);
  EXPECT_LT(broken.lengths[0], length);
  EXPECT_EQ(broken.start_ticks[1], next_tick(broken.lengths[0]));
}

TEST(ShowSessionHold, TheFinalScreenStaysUntilAKeyAfterTheShowUnlessCtrlBreakEndedIt) {
  const Nanos length = shipped_show_length();
  const Nanos key_at = length + std::chrono::seconds(5);
  for (const KeyPress& during_show : {kSpace, kCtrlBreak}) {
    const bool broken = during_show.ctrl;
    SCOPED_TRACE(broken ? "Ctrl+Break during the show" : "a key during the show");
    VirtualFrontEnd front_end;
    front_end.schedule_key(std::chrono::seconds(1), during_show);  // a key does not end the hold
    front_end.schedule_key(key_at, kSpace);
    SessionPlan plan;
    plan.first.credits_directory = kShippedCredits;
    plan.after = AfterShow::hold;
    Nanos ended_at{0}, finished_at{0};
    plan.play_ended = [&](Machine& machine, const ShowOutcome&) { ended_at = machine.now(); };
    plan.finished = [&](Machine& machine) { finished_at = machine.now(); };
    const SessionEnd end = ShowSession(front_end, std::move(plan)).run();
    EXPECT_FALSE(end.host_quit);
    EXPECT_EQ(end.outcome.exit_status, 0);
    EXPECT_EQ(end.outcome.broken, broken);
    if (broken) {
      // The person asked to stop: the session ends with the show, at its next text.
      EXPECT_LT(ended_at, length);
      EXPECT_EQ(finished_at, ended_at);
    } else {
      EXPECT_GE(finished_at, key_at);
      EXPECT_LT(finished_at, key_at + std::chrono::milliseconds(60));
    }
  }
}

TEST(ShowSessionPlayAgain, EachPlayTheFaceAsksForFollowsTheHoldOrAShowTheHostEnded) {
  testing::TempFolder no_credits;
  HoldEndingFrontEnd front_end(false);
  SessionPlan plan;
  plan.first.credits_directory = kShippedCredits;
  plan.after = AfterShow::play_again;
  std::vector<std::string> events;
  int started = 0;
  plan.play_started = [&](Machine&) {
    if (++started == 1) throw HostQuit{};  // the visitor asks for a new play while the first runs
  };
  plan.play_ended = [&](Machine&, const ShowOutcome& outcome) {
    events.push_back("ended " + std::to_string(outcome.exit_status));
    front_end.end_hold_at(front_end.now() + std::chrono::milliseconds(150));
  };
  std::vector<PlayPlan> next = {PlayPlan{TickClock::at_tick(5), no_credits.path()},
                                PlayPlan{TickClock::at_tick(9), kShippedCredits}};
  plan.next_play = [&]() -> std::optional<PlayPlan> {
    events.push_back("next");
    if (next.empty()) return std::nullopt;
    PlayPlan play = next.front();
    next.erase(next.begin());
    return play;
  };
  const SessionEnd end = ShowSession(front_end, std::move(plan)).run();
  EXPECT_EQ(end.plays, 3);
  EXPECT_FALSE(end.host_quit);
  EXPECT_EQ(end.outcome.exit_status, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"next", "ended 53", "next", "ended 0", "next"}));
}

TEST(ShowSessionPlayAgain, KeysDoNotEndTheHoldWhichSleepsFromBlinkChangeToBlinkChange) {
  const Nanos length = shipped_show_length();
  constexpr auto kHold = std::chrono::seconds(5);
  for (const bool wakes_for_keys : {true, false}) {
    SCOPED_TRACE(wakes_for_keys ? "the front end wakes for keys" : "the front end sleeps through keys");
    HoldEndingFrontEnd front_end(wakes_for_keys);
    front_end.set_frame_sink([](const FinishedFrame&) {});  // shows the frames, as the page does
    front_end.schedule_key(length + std::chrono::seconds(1), kSpace);
    front_end.schedule_key(length + std::chrono::seconds(2), kCtrlBreak);
    SessionPlan plan;
    plan.first.credits_directory = kShippedCredits;
    plan.after = AfterShow::play_again;
    plan.play_ended = [&](Machine&, const ShowOutcome&) { front_end.end_hold_at(front_end.now() + kHold); };
    int next_plays = 0;
    plan.next_play = [&]() -> std::optional<PlayPlan> {
      ++next_plays;
      return std::nullopt;
    };
    const SessionEnd end = ShowSession(front_end, std::move(plan)).run();
    EXPECT_EQ(end.plays, 1);
    EXPECT_EQ(next_plays, 1);
    EXPECT_GE(front_end.now(), length + kHold);
    // The cursor changes 8.8 times a second; the timer ticks 18.2 times.
    if (wakes_for_keys) {
      EXPECT_GE(front_end.hold_sleeps, 8 * 5);
      EXPECT_LE(front_end.hold_sleeps, 9 * 5 + 1);
    } else {
      EXPECT_GE(front_end.hold_sleeps, 18 * 5);
    }
  }
}

}  // namespace
}  // namespace outro
