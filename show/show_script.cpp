// The script of the show: start-up, the scenes in order, and the three ways out of it.
#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

namespace {

// Plays the scenes in table order after loading the credits, and turns however that ends into a
// ShowOutcome. A Ctrl+Break or run-time error leaves `script` as an exception, skipping the
// remaining scenes; run_show catches both, so end_show still follows. The start record is taken
// before the cursor is hidden.
void script(Show& show) {
  show.timing.seed_rnd(show.timing.clock_seconds(), sites::seed_generator);
  show.display.clear_screen();
  show.scene = "credits_list";
  load_credits(show);
  for (const Scene& scene : kScenes) {
    show.scene = scene.name;
    scene.play(show);
    if (show.options.observer) show.options.observer->scene_ended(show, scene.name);
  }
}

}  // namespace

Show::Show(Machine& machine_in, ShowOptions options_in)
    : machine(machine_in), display(machine_in), timing(machine_in), video(machine_in), options(std::move(options_in)) {
  // The listener keeps `this`, so a Show must stay at its address.
  timing.set_pause_listener([this] {
    if (options.observer) options.observer->pause_started(*this, scene);
  });
}

ShowOutcome run_show(Show& show) {
  show.start = show.display.record_start();
  show.display.hide_cursor();

  ShowOutcome outcome;
  try {
    script(show);
  } catch (const BreakRequest&) {
    outcome.broken = true;
  } catch (const RunTimeError& error) {
    outcome.error = error;
  }
  // Reporting has its own handler because Ctrl+Break can interrupt it too; the exit status is then
  // still the error number.
  if (outcome.error) {
    try {
      report_error(show, *outcome.error);
    } catch (const BreakRequest&) {
      outcome.broken = true;
    }
    outcome.exit_status = outcome.error->number();
    outcome.error_line = describe_error(show, *outcome.error);
  }
  end_show(show);
  if (show.options.observer) show.options.observer->show_ended(show);
  return outcome;
}

}  // namespace outro
