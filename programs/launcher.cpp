// Front-end choice and the host-side settings of the show, read from the environment.
#include "programs/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "frontends/terminal/terminal_front_end.h"
#include "frontends/window/window_front_end.h"
#include "host/live_front_end.h"
#include "host/run_interrupt.h"
#include "host/show_settings.h"
#include "offscreen/offscreen_run.h"
#include "session/show_session.h"

namespace outro {

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}

// The settings of outro, read from the environment.
struct HostSettings {
  std::string display;  // empty: choose
  std::optional<std::uint32_t> start_ticks;
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  bool hold = true;
  bool crt = false;  // the monitor look
  WindowPainterKind renderer = WindowPainterKind::automatic;
  std::optional<std::string> snapshot_directory;
};

constexpr SettingName kDisplaySetting{"OUTRO_DISPLAY", "", "window, terminal or offscreen"};
constexpr SettingName kRendererSetting{"OUTRO_RENDERER", "", "gpu or software"};

// The settings, or why the first that is set cannot be read.
HostResult<HostSettings> read_settings() {
  HostSettings settings;
  if (const char* display = env("OUTRO_DISPLAY")) {
    settings.display = display;
    if (settings.display != "window" && settings.display != "terminal" && settings.display != "offscreen") {
      return refusal(kDisplaySetting, SettingSource::environment, display);
    }
  }
  if (const char* ticks = env("OUTRO_START_TICKS")) {
    const HostResult<std::uint32_t> read = read_start_ticks(ticks, SettingSource::environment);
    if (!read) return read.error();
    settings.start_ticks = *read;
  }
  if (const char* speed = env("OUTRO_SPEED")) {
    const HostResult<std::uint64_t> read = read_speed(speed, SettingSource::environment);
    if (!read) return read.error();
    settings.stores_per_second = *read;
  }
  if (const char* hold = env("OUTRO_HOLD")) {
    const HostResult<bool> read = read_on_off(kHoldSetting, hold, SettingSource::environment);
    if (!read) return read.error();
    settings.hold = *read;
  }
  if (const char* crt = env("OUTRO_CRT")) {
    const HostResult<bool> read = read_on_off(kCrtSetting, crt, SettingSource::environment);
    if (!read) return read.error();
    settings.crt = *read;
  }
  if (const char* renderer = env("OUTRO_RENDERER")) {
    const std::optional<WindowPainterKind> parsed = parse_window_painter_kind(renderer);
    if (!parsed) return refusal(kRendererSetting, SettingSource::environment, renderer);
    settings.renderer = *parsed;
  }
  if (const char* dir = env("OUTRO_SNAPSHOTS")) settings.snapshot_directory = dir;
  return settings;
}

void report_error_line(const ShowOutcome& outcome) {
  if (!outcome.error_line.empty()) std::fprintf(stderr, "outro: %s\n", outcome.error_line.c_str());
}

int run_off_screen(const HostSettings& settings) {
  OffscreenOptions options;
  options.start_ticks = start_ticks_or_now(settings.start_ticks);
  options.stores_per_second = settings.stores_per_second;
  // Snapshots in the making are removed when a signal ends the run, as outro-render's outputs are.
  std::optional<RunInterrupt> interrupt;
  if (settings.snapshot_directory) {
    options.snapshot_directory = *settings.snapshot_directory;
    interrupt.emplace();
    options.frame_sink = [&](const FinishedFrame&) { interrupt->check(); };
    options.file_wait = [&](int fd) { interrupt->wait_readable(fd); };
  }
  OffscreenResult result;
  try {
    result = run_offscreen(options);
  } catch (const Interrupted& stop) {
    std::fprintf(stderr, "outro: stopped by SIG%s; the unfinished snapshots were removed\n", sigabbrev_np(stop.signal));
    return 128 + stop.signal;
  }
  if (!result.snapshots_written) {  // the snapshots are missing: that failure is the one reported
    std::fprintf(stderr, "outro: OUTRO_SNAPSHOTS: %s\n", result.snapshots_written.error().message.c_str());
    return 2;
  }
  report_error_line(result.outcome);
  return result.outcome.exit_status;
}

int run_live(LiveFrontEnd& front_end, const HostSettings& settings) {
  SessionPlan plan;
  plan.first.clock = start_clock(settings.start_ticks);
  plan.machine.stores_per_second = settings.stores_per_second;
  plan.after = settings.hold && front_end.holds_final_screen() ? AfterShow::hold : AfterShow::end;
  plan.finished = [&](Machine& machine) { front_end.finish(machine.frame_now()); };
  const SessionEnd end = ShowSession(front_end, std::move(plan)).run();
  if (end.host_quit) return 0;  // the window was closed or the host asked the program to end
  report_error_line(end.outcome);
  return end.outcome.exit_status;
}

}  // namespace

int run_program() {
  const HostResult<HostSettings> settings = read_settings();
  if (!settings) {
    std::fprintf(stderr, "outro: %s\n", settings.error().message.c_str());
    return 2;
  }
  if (settings->display == "offscreen") return run_off_screen(*settings);

  // The window where a desktop is, else the terminal; `why` gathers what each front end said.
  std::string why;
  const auto try_open = [&](HostResult<std::unique_ptr<LiveFrontEnd>> opened) -> std::unique_ptr<LiveFrontEnd> {
    if (opened) return std::move(*opened);
    why += (why.empty() ? "" : "; ") + opened.error().message;
    return nullptr;
  };
  std::unique_ptr<LiveFrontEnd> front_end;
  if (settings->display.empty() || settings->display == "window") {
    try {
      front_end = try_open(open_window_front_end(settings->renderer, settings->crt));
    } catch (const HostQuit&) {
      return 0;  // ended by a signal while the window was being shown
    }
  }
  if (!front_end && (settings->display.empty() || settings->display == "terminal")) {
    front_end = try_open(open_terminal_front_end());
  }
  if (!front_end) {
    std::fprintf(stderr,
                 "outro: cannot show the show here (%s). Run it on a desktop, in a terminal, or set "
                 "OUTRO_DISPLAY=offscreen to run it without a screen.\n",
                 why.c_str());
    return 2;
  }
  return run_live(*front_end, *settings);
}

}  // namespace outro
