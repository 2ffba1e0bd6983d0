// Front-end choice and the host-side settings of the show, read from the environment.
#include "programs/launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_front_end.h"
#include "frontends/window/window_front_end.h"
#include "host/environment_names.h"
#include "host/exit_status.h"
#include "host/live_front_end.h"
#include "host/run_interrupt.h"
#include "host/saver_arguments.h"
#include "host/show_settings.h"
#include "offscreen/offscreen_run.h"
#include "pipeline/looks.h"
#include "pipeline/scale_rule.h"
#include "session/show_session.h"

namespace outro {

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}

// The scale rule's refusal lists the pipeline's words for it.
static_assert(lists_words(kScaleSetting.expected, kScaleRuleWords));

// The settings of outro, read from the environment.
struct HostSettings {
  DisplayChoice display = DisplayChoice::automatic;
  std::optional<std::uint32_t> start_ticks;
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  bool hold = true;
  bool crt = false;          // OUTRO_CRT=1: the monitor look where the face shows it
  std::optional<Look> look;  // OUTRO_LOOK, which wins; a face refuses a look it cannot show
  MonitorKind monitor = MonitorKind::colour;
  ScaleRule scale = ScaleRule::fit;
  bool loop = false;
  WindowRenderer renderer = WindowRenderer::automatic;
  std::optional<std::string> snapshot_directory;
  std::optional<std::filesystem::path> credits_directory;  // none: the current folder
};

constexpr std::string_view kCreditsVariable = "OUTRO_CREDITS", kSnapshotsVariable = "OUTRO_SNAPSHOTS";
// Every variable outro reads, each read by its name here.
constexpr std::string_view kVariables[] = {
    kDisplaySetting.variable, kStartTicksSetting.variable, kSpeedSetting.variable,
    kHoldSetting.variable,    kCrtSetting.variable,        kLookSetting.variable,
    kMonitorSetting.variable, kLoopSetting.variable,       kScaleSetting.variable,
    kCreditsVariable,         kRendererSetting.variable,   kSnapshotsVariable};

// A variable named almost as one of outro's (OUTRO_SPEEDS) is named, not silently ignored; in the
// order of the names.
void warn_of_misspelt_variables() {
  std::vector<std::string> names = environment_names();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!name.starts_with("OUTRO_")) continue;
    if (const std::optional<std::string_view> meant = misspelt_name(name, kVariables)) {
      std::fprintf(stderr, "outro: %s\n",
                   readable_line(name + " is no setting and is ignored; " + std::string(*meant) + " is one").c_str());
    }
  }
}

// Where the package installs the shipped credits (set when the build is configured).
constexpr const char* kInstalledCreditsDirectory = OUTRO_DATA_DIR;

// The settings, or why the first that is set cannot be read.
HostResult<HostSettings> read_settings() {
  HostSettings settings;
  if (const char* display = env(kDisplaySetting.variable.data())) {
    const HostResult<DisplayChoice> read =
        read_word(kDisplaySetting, kDisplayWords, display, SettingSource::environment);
    if (!read) return read.error();
    settings.display = *read;
  }
  if (const char* ticks = env(kStartTicksSetting.variable.data())) {
    const HostResult<std::uint32_t> read = read_start_ticks(ticks, SettingSource::environment);
    if (!read) return read.error();
    settings.start_ticks = *read;
  }
  if (const char* speed = env(kSpeedSetting.variable.data())) {
    const HostResult<std::uint64_t> read = read_speed(speed, SettingSource::environment);
    if (!read) return read.error();
    settings.stores_per_second = *read;
  }
  if (const char* hold = env(kHoldSetting.variable.data())) {
    const HostResult<bool> read = read_on_off(kHoldSetting, hold, SettingSource::environment);
    if (!read) return read.error();
    settings.hold = *read;
  }
  if (const char* crt = env(kCrtSetting.variable.data())) {
    const HostResult<bool> read = read_on_off(kCrtSetting, crt, SettingSource::environment);
    if (!read) return read.error();
    settings.crt = *read;
  }
  if (const char* look = env(kLookSetting.variable.data())) {
    const HostResult<Look> read = read_word(kLookSetting, kLooks, look, SettingSource::environment);
    if (!read) return read.error();
    settings.look = *read;
  }
  if (const char* monitor = env(kMonitorSetting.variable.data())) {
    const HostResult<MonitorKind> read = read_word(kMonitorSetting, kMonitorWords, monitor, SettingSource::environment);
    if (!read) return read.error();
    settings.monitor = *read;
  }
  if (const char* scale = env(kScaleSetting.variable.data())) {
    const HostResult<ScaleRule> read = read_word(kScaleSetting, kScaleRuleWords, scale, SettingSource::environment);
    if (!read) return read.error();
    settings.scale = *read;
  }
  if (const char* loop = env(kLoopSetting.variable.data())) {
    const HostResult<bool> read = read_on_off(kLoopSetting, loop, SettingSource::environment);
    if (!read) return read.error();
    settings.loop = *read;
  }
  if (const char* credits = env(kCreditsVariable.data())) settings.credits_directory = credits;
  if (const char* renderer = env(kRendererSetting.variable.data())) {
    const HostResult<WindowRenderer> read =
        read_word(kRendererSetting, kRendererWords, renderer, SettingSource::environment);
    if (!read) return read.error();
    settings.renderer = *read;
  }
  // The off-screen run plays the show once: a loop there would do nothing, and is said.
  if (settings.loop && settings.display == DisplayChoice::offscreen) {
    return HostError{"OUTRO_LOOP=1 needs a screen: the off-screen run plays the show once"};
  }
  if (const char* dir = env(kSnapshotsVariable.data())) {
    // Set for a live show it would do nothing: said rather than ignored.
    if (settings.display != DisplayChoice::offscreen) {
      return HostError{"OUTRO_SNAPSHOTS needs OUTRO_DISPLAY=offscreen: snapshots are made off-screen only"};
    }
    settings.snapshot_directory = dir;
  }
  return settings;
}

// The look of a face that shows every look: OUTRO_LOOK's, else the monitor look for OUTRO_CRT=1.
Look chosen_look(const HostSettings& settings) {
  return settings.look.value_or(settings.crt ? Look::crt : Look::sharp);
}

// The current folder by its full path, as the credits' error lines then name it ("." says
// nothing); "." where it has no name any more (removed meanwhile).
std::filesystem::path current_folder() {
  std::error_code unnamed;
  std::filesystem::path folder = std::filesystem::current_path(unnamed);
  return unnamed ? std::filesystem::path(".") : folder;
}

void report_error_line(const ShowOutcome& outcome) {
  if (!outcome.error_line.empty()) std::fprintf(stderr, "outro: %s\n", readable_line(outcome.error_line).c_str());
}

int run_off_screen(const HostSettings& settings) {
  OffscreenOptions options;
  options.start_ticks = start_ticks_or_now(settings.start_ticks);
  options.stores_per_second = settings.stores_per_second;
  options.monitor = settings.monitor;
  options.credits_directory = settings.credits_directory.value_or(current_folder());
  // A signal ends the run with one line, snapshots in the making removed as outro-render's outputs
  // are; a wait on the credits (a FIFO) ends with it too.
  if (settings.snapshot_directory) options.snapshot_directory = *settings.snapshot_directory;
  RunInterrupt interrupt;
  options.frame_sink = [&](const FinishedFrame&) { interrupt.check(); };
  options.file_wait = [&](int fd) { interrupt.wait_readable(fd); };
  OffscreenResult result;
  try {
    result = run_offscreen(options);
  } catch (const Interrupted& stop) {
    std::fprintf(stderr, "outro: stopped by %s%s\n", RunInterrupt::name_of(stop.signal).c_str(),
                 settings.snapshot_directory ? "; the unfinished snapshots were removed" : "");
    return signal_status(stop.signal);
  }
  if (!result.snapshots_written) {  // the snapshots are missing: that failure is the one reported
    std::fprintf(stderr, "outro: %s\n",
                 readable_line("OUTRO_SNAPSHOTS: " + result.snapshots_written.error().message).c_str());
    return kUsageStatus;
  }
  report_error_line(result.outcome);
  return result.outcome.exit_status;
}

// A loop ends only by the host (a key of its own, a signal, the window's end), with status 0; each
// play's error is reported as it ends.
int run_live(LiveFrontEnd& front_end, const HostSettings& settings, const std::filesystem::path& credits) {
  SessionPlan plan;
  plan.first.clock = start_clock(settings.start_ticks);
  plan.first.credits_directory = credits;
  plan.machine.stores_per_second = settings.stores_per_second;
  plan.machine.monitor = settings.monitor;
  plan.after = settings.loop                                     ? AfterShow::loop
               : settings.hold && front_end.holds_final_screen() ? AfterShow::hold
                                                                 : AfterShow::end;
  if (settings.loop) plan.play_ended = [](Machine&, const ShowOutcome& outcome) { report_error_line(outcome); };
  plan.finished = [&](Machine& machine) { front_end.finish(machine.frame_now()); };
  const SessionEnd end = ShowSession(front_end, std::move(plan)).run();
  if (end.host_quit) return 0;  // the window was closed or the host asked the program to end
  report_error_line(end.outcome);
  return end.outcome.exit_status;
}

// The screensaver: the show for ever in the daemon's window, the credits from the installed folder
// (the daemon's current folder is anyone's guess).
int run_screensaver(HostSettings settings, const SaverTarget& target) {
  WindowOptions options;
  options.renderer = settings.renderer;
  options.look = {chosen_look(settings), settings.monitor, settings.scale};
  options.foreign = true;
  options.window_id = target.window_id;
  HostResult<std::unique_ptr<LiveFrontEnd>> front_end = open_window_front_end(options);
  if (!front_end) {
    std::fprintf(
        stderr, "outro: %s\n",
        readable_line("cannot draw into the screensaver's window (" + front_end.error().message + ")").c_str());
    return kUsageStatus;
  }
  settings.loop = true;
  return run_live(**front_end, settings, settings.credits_directory.value_or(kInstalledCreditsDirectory));
}

// The live faces in the order a display left to choose tries them.
struct LiveFace {
  DisplayChoice display;
  HostResult<std::unique_ptr<LiveFrontEnd>> (*open)(const HostSettings&);
};
constexpr LiveFace kLiveFaces[] = {
    {DisplayChoice::window,
     [](const HostSettings& settings) {
       WindowOptions window;
       window.renderer = settings.renderer;
       window.look = {chosen_look(settings), settings.monitor, settings.scale};
       window.exhibition = settings.loop;
       return open_window_front_end(window);
     }},
    {DisplayChoice::terminal,
     [](const HostSettings& settings) {
       return open_terminal_front_end(settings.loop, settings.look.value_or(Look::sharp));
     }},
};

}  // namespace

int run_program(std::span<const char* const> arguments) {
  warn_of_misspelt_variables();
  const HostResult<HostSettings> settings = read_settings();
  const HostResult<std::optional<SaverTarget>> saver = read_saver_arguments(arguments, env("XSCREENSAVER_WINDOW"));
  if (!settings || !saver) {
    std::fprintf(stderr, "outro: %s\n", readable_line((settings ? saver.error() : settings.error()).message).c_str());
    return kUsageStatus;
  }
  if (*saver) return run_screensaver(*settings, **saver);
  if (settings->display == DisplayChoice::offscreen) return run_off_screen(*settings);

  // The face asked for, else the first that opens; `why` gathers what each face said.
  std::string why;
  std::unique_ptr<LiveFrontEnd> front_end;
  for (const LiveFace& face : kLiveFaces) {
    if (front_end || (settings->display != DisplayChoice::automatic && settings->display != face.display)) continue;
    HostResult<std::unique_ptr<LiveFrontEnd>> opened = HostError{};
    try {
      opened = face.open(*settings);
    } catch (const HostQuit&) {
      return 0;  // ended by a signal while the window was being shown
    }
    if (opened) {
      front_end = std::move(*opened);
    } else {
      why += (why.empty() ? "" : "; ") + opened.error().message;
    }
  }
  if (!front_end) {
    // Where the terminal was tried and refused the look asked for, the way to it is that look.
    const bool look_refused =
        settings->display != DisplayChoice::window && settings->look && !terminal_shows(*settings->look);
    std::fprintf(stderr,
                 "outro: cannot show the show here (%s). Run it on a desktop, %s, or set "
                 "OUTRO_DISPLAY=offscreen to run it without a screen.\n",
                 readable_line(why).c_str(), look_refused ? "in the terminal with OUTRO_LOOK=sharp" : "in a terminal");
    return kUsageStatus;
  }
  return run_live(*front_end, *settings, settings->credits_directory.value_or(current_folder()));
}

}  // namespace outro
