// Front-end choice and the host-side settings of the show, read from the environment.
#include "frontends/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/live_front_end.h"
#include "frontends/offscreen_run.h"
#include "frontends/speed_setting.h"
#include "frontends/terminal/terminal_front_end.h"
#include "frontends/window/window_front_end.h"

namespace outro {

namespace {

// An unset variable and an empty one both give null, so a setting given as an empty string keeps
// its default. The text still belongs to the environment; callers copy or parse it at once.
const char* env(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}

// The host-side settings; `problem` names the first setting that could not be read.
struct HostSettings {
  std::string display;  // empty: choose
  // Empty means the show starts at the host's time of day.
  std::optional<std::uint32_t> start_ticks;
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  bool hold = true;
  WindowRenderer renderer = WindowRenderer::automatic;
  // Read by the offscreen run alone; run_live does not look at it.
  std::optional<std::string> snapshot_directory;
  std::string problem;
};

// Accepts plain decimal digits only, so a sign or a space is refused. "12" goes 0, 1, 12.
std::optional<std::uint32_t> parse_ticks(std::string_view text) {
  // Seven digits reach at most 9999999, so the sum below cannot overflow 32 bits. Leading zeros
  // count towards the length: "00000012" is refused.
  if (text.empty() || text.size() > 7) return std::nullopt;
  std::uint32_t ticks = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    ticks = ticks * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (ticks >= kTicksPerDay) return std::nullopt;
  return ticks;
}

HostSettings read_settings() {
  HostSettings settings;
  if (const char* display = env("OUTRO_DISPLAY")) {
    settings.display = display;
    if (settings.display != "window" && settings.display != "terminal" && settings.display != "offscreen") {
      settings.problem = "OUTRO_DISPLAY must be window, terminal or offscreen, not \"" + settings.display + "\"";
    }
  }
  if (const char* ticks = env("OUTRO_START_TICKS")) {
    settings.start_ticks = parse_ticks(ticks);
    if (!settings.start_ticks) settings.problem = "OUTRO_START_TICKS must be a tick count from 0 to 1573039";
  }
  if (const char* speed = env("OUTRO_SPEED")) {
    if (const auto parsed = parse_speed(speed)) {
      settings.stores_per_second = *parsed;
    } else {
      settings.problem = "OUTRO_SPEED must be a number of pixel stores per second or max";
    }
  }
  // Only the exact text "0" turns the hold off; "false" or "00" leaves it on.
  if (const char* hold = env("OUTRO_HOLD")) settings.hold = std::string_view(hold) != "0";
  if (const char* renderer = env("OUTRO_RENDERER")) {
    if (const auto parsed = parse_window_renderer(renderer)) {
      settings.renderer = *parsed;
    } else {
      settings.problem = "OUTRO_RENDERER must be gpu or software";
    }
  }
  if (const char* dir = env("OUTRO_SNAPSHOTS")) settings.snapshot_directory = dir;
  return settings;
}

void report_error_line(const ShowOutcome& outcome) {
  if (!outcome.error_line.empty()) std::fprintf(stderr, "outro: %s\n", outcome.error_line.c_str());
}

int run_off_screen(const HostSettings& settings) {
  OffscreenOptions options;
  // value_or evaluates its argument even when a start tick is set, so the host's time is read
  // either way and then dropped.
  options.start_ticks = settings.start_ticks.value_or(TickClock::at_time_of_day(host_time_of_day()).ticks_at(Nanos(0)));
  options.stores_per_second = settings.stores_per_second;
  if (settings.snapshot_directory) options.snapshot_directory = *settings.snapshot_directory;
  const OffscreenResult result = run_offscreen(options);
  // Status 2 replaces the show's own exit status here, and its error line is not printed.
  if (!result.snapshots_written) {  // the snapshots are missing: that failure is the one reported
    std::fprintf(stderr, "outro: OUTRO_SNAPSHOTS: %s\n", result.snapshots_written.error().message.c_str());
    return 2;
  }
  report_error_line(result.outcome);
  return result.outcome.exit_status;
}

// Keeps the final screen up (the cursor blinking) until any key, Ctrl+Break included.
void hold_final_screen(Machine& machine) {
  Keyboard& keyboard = machine.keyboard();
  // Keys typed during the show would otherwise end the hold at once.
  keyboard.discard_keys();
  // Called for its side effect: a break request left from the show is cleared, so that only a new
  // one ends the loop.
  keyboard.take_break_request();
  while (keyboard.keys_waiting() == 0 && !keyboard.take_break_request()) machine.wait_for_tick_change();
}

// The front end must outlive this call, because the machine built here works on it. The outcome is
// declared outside both try blocks so that it survives a quit during the hold.
int run_live(LiveFrontEnd& front_end, const HostSettings& settings) {
  const TickClock clock = settings.start_ticks ? TickClock::at_tick(*settings.start_ticks)
                                               : TickClock::at_time_of_day(host_time_of_day());
  MachineConfig config;
  config.stores_per_second = settings.stores_per_second;
  Machine machine(front_end, clock, config);
  Show show(machine, ShowOptions{});
  ShowOutcome outcome;
  try {
    outcome = run_show(show);
  } catch (const HostQuit&) {
    // A quit during the show counts as success: the hold, finish() and the error line are all
    // skipped.
    return 0;  // the window was closed or the host asked the program to end
  }
  try {
    if (settings.hold && front_end.holds_final_screen()) hold_final_screen(machine);
  } catch (const HostQuit&) {
    // Closing the window ends the hold as a key does: the show's outcome still counts.
  }
  // The frame is taken after the hold, so it is the machine's last state, and the error line is
  // written only once finish() has returned.
  front_end.finish(machine.frame_now());
  report_error_line(outcome);
  return outcome.exit_status;
}

}  // namespace

// Settings are judged before any front end is opened, so a bad value ends the program with status
// 2 and nothing shown. The same status reports that no front end could be opened; otherwise the
// status comes from the run.
int run_program() {
  const HostSettings settings = read_settings();
  if (!settings.problem.empty()) {
    std::fprintf(stderr, "outro: %s\n", settings.problem.c_str());
    return 2;
  }
  if (settings.display == "offscreen") return run_off_screen(settings);

  // Kept apart because both attempts can fail in one run, and the message below then gives both
  // reasons.
  std::string window_error, terminal_error;
  std::unique_ptr<LiveFrontEnd> front_end;
  // With no display chosen the window is tried first and the terminal only if that fails. An
  // explicit "window" or "terminal" has no fallback.
  if (settings.display.empty() || settings.display == "window") front_end = open_window_front_end(settings.renderer, window_error);
  if (!front_end && (settings.display.empty() || settings.display == "terminal")) {
    front_end = open_terminal_front_end(terminal_error);
  }
  if (!front_end) {
    std::string why = !window_error.empty() ? window_error : "";
    // The separator appears only between two reasons: "A" and "B" give "A; B", while a lone "B"
    // stays "B".
    if (!terminal_error.empty()) why += (why.empty() ? "" : "; ") + terminal_error;
    std::fprintf(stderr,
                 "outro: cannot show the show here (%s). Run it on a desktop, in a terminal, or set "
                 "OUTRO_DISPLAY=offscreen to run it without a screen.\n",
                 why.c_str());
    return 2;
  }
  return run_live(*front_end, settings);
}

}  // namespace outro
