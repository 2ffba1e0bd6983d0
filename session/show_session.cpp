// The session's run loop: a machine and a show per play, then the hold, the pause or the next play.
#include "session/show_session.h"

namespace outro {

SessionEnd ShowSession::run() {
  SessionEnd end;
  std::optional<PlayPlan> next = plan_.first;
  while (next) {
    end = SessionEnd{ShowOutcome{}, false, end.plays};
    next = play(*next, end);
    if (!next && plan_.after == AfterShow::play_again) next = plan_.next_play();
  }
  return end;
}

std::optional<PlayPlan> ShowSession::play(const PlayPlan& plan, SessionEnd& end) {
  Machine machine(front_end_, plan.clock, plan_.machine);
  ++end.plays;
  try {
    if (plan_.play_started) plan_.play_started(machine);
    Show show(machine, ShowOptions{plan.credits_directory, plan.observer});
    end.outcome = run_show(show);
  } catch (const HostQuit&) {
    end.host_quit = true;  // nothing of the show runs after it, nor what would have followed
    end.outcome = ShowOutcome{};
    return std::nullopt;
  }
  if (plan_.play_ended) plan_.play_ended(machine, end.outcome);
  switch (plan_.after) {
    case AfterShow::end: break;
    case AfterShow::hold:
      // A break asked for the end of the program: once the show has ended, nothing more is held.
      if (end.outcome.broken) break;
      [[fallthrough]];
    case AfterShow::play_again: try { hold_final_screen(machine);
      } catch (const HostQuit&) {
        // Ending the program ends the hold as a key does: the show's outcome still counts.
      }
      break;
    case AfterShow::loop: try { pause_between_plays(machine, end.outcome.broken);
      } catch (const HostQuit&) {
        end.host_quit = true;
        return std::nullopt;
      }
      // The next play starts on this tick boundary; the count wraps at midnight's.
      return PlayPlan{TickClock::at_tick(machine.tick_count()), plan.credits_directory, plan.observer};
  }
  if (plan_.after != AfterShow::play_again && plan_.finished) plan_.finished(machine);
  return std::nullopt;
}

void ShowSession::hold_final_screen(Machine& machine) const {
  Keyboard& keyboard = machine.keyboard();
  keyboard.discard_keys();
  keyboard.take_break_request();
  // A key ends a hold; a play_again hold ends only by HostQuit, so it lets keys go by. Waiting for
  // a key, a front end that wakes for keys sleeps from one blink change to the next.
  for (;;) {
    machine.wait_for_key();
    keyboard.take_break_request();
    if (plan_.after == AfterShow::hold) return;
    keyboard.discard_keys();
  }
}

void ShowSession::pause_between_plays(Machine& machine, bool skip) const {
  // Ends on a tick boundary, so that the next play starts on one, as a run from its tick count does.
  Keyboard& keyboard = machine.keyboard();
  const Nanos end = machine.now() + plan_.loop_pause;
  do {
    machine.wait_for_tick_change();
    keyboard.discard_keys();  // only Ctrl+Break, the host's own keys and its signals reach a loop
    if (keyboard.take_break_request()) return;
  } while (!skip && machine.now() < end);
}

}  // namespace outro
