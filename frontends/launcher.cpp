// Front-end choice and the host-side settings of the show, read from the environment.
#include "frontends/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/offscreen_run.h"

namespace outro {

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}

std::uint32_t start_ticks_from_env() {
  if (const char* value = env("OUTRO_START_TICKS")) return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
  return TickClock::at_time_of_day(host_time_of_day()).ticks_at(Nanos(0));
}

int run_off_screen() {
  OffscreenOptions options;
  options.start_ticks = start_ticks_from_env();
  if (const char* dir = env("OUTRO_SNAPSHOTS")) options.snapshot_directory = dir;
  const OffscreenResult result = run_offscreen(options);
  if (!result.snapshot_error.empty()) std::fprintf(stderr, "outro: %s\n", result.snapshot_error.c_str());
  if (!result.outcome.error_line.empty()) std::fprintf(stderr, "%s\n", result.outcome.error_line.c_str());
  return result.outcome.exit_status;
}

}  // namespace

int run_program() {
  const char* display = env("OUTRO_DISPLAY");
  if (display && std::string(display) == "offscreen") return run_off_screen();
  std::fprintf(stderr, "outro: no front end can show the show here; set OUTRO_DISPLAY=offscreen\n");
  return 2;
}

}  // namespace outro
