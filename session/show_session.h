// One show session: what to play and what follows each show; the one run loop every face drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/front_end.h"
#include "platform/machine.h"
#include "platform/tick_clock.h"
#include "show/show.h"

namespace outro {

// What follows a show.
enum class AfterShow {
  end,         // the session ends with the show
  hold,        // the final screen stays (the cursor blinking) until a key, Ctrl+Break included; after a
               // show that Ctrl+Break ended, the session ends with the show
  play_again,  // the final screen stays until the front end throws HostQuit (keys do not end it), then
               // the show plays again with the credits next_play names, until it names none
  loop,        // the final screen stays for loop_pause (Ctrl+Break cuts it short), then the show plays
               // again, for ever, on the tick clock running on
};

// How long the final screen stays between two plays of a loop.
inline constexpr Nanos kLoopPause = std::chrono::seconds(10);

// One play: its timer at the start, where its credits come from and who watches it.
struct PlayPlan {
  TickClock clock = TickClock::at_tick(0);
  std::filesystem::path credits_directory = ".";
  ShowObserver* observer = nullptr;  // snapshots; a loop keeps it for every play
};

struct SessionPlan {
  PlayPlan first;
  MachineConfig machine;
  AfterShow after = AfterShow::end;
  Nanos loop_pause = kLoopPause;

  // Each play's machine once it is made, before the show starts.
  std::function<void(Machine&)> play_started;
  // Each play's machine and outcome once the show has ended, before what follows it.
  std::function<void(Machine&, const ShowOutcome&)> play_ended;
  // play_again: after the hold, and after a show the host ended, the next play; none ends the session.
  std::function<std::optional<PlayPlan>()> next_play;
  // end and hold: the play's machine after what followed the show, unless HostQuit ended the show.
  std::function<void(Machine&)> finished;
};

// How the session ended.
struct SessionEnd {
  ShowOutcome outcome;     // the last show's
  bool host_quit = false;  // the front end threw HostQuit while a show ran (or anywhere in a loop)
  int plays = 0;           // shows started
};

class ShowSession {
 public:
  ShowSession(FrontEnd& front_end, SessionPlan plan) : front_end_(front_end), plan_(std::move(plan)) {}

  // Plays until the plan says the session is over. HostQuit from the front end ends it; any other
  // exception of the front end or a hook passes through.
  SessionEnd run();

 private:
  // One show on a machine of its own and what follows it; returns the loop's next play, if any.
  std::optional<PlayPlan> play(const PlayPlan& plan, SessionEnd& end);
  void hold_final_screen(Machine& machine) const;
  void pause_between_plays(Machine& machine, bool skip) const;

  FrontEnd& front_end_;
  SessionPlan plan_;
};

}  // namespace outro
