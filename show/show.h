// The show: its variables, its script, the run-time error report and the end sequence.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "services/display.h"
#include "services/run_time_error.h"
#include "services/timing.h"
#include "show/direct_video.h"

namespace outro {

// The show-level variables: zero or empty at start.
struct ShowVars {
  std::vector<Text> credit_lines;   // entries 1..L the file's lines, then 28 empty entries
  std::int16_t credit_count = 0;    // L + 1
  std::int16_t k = 0;               // left at 11 by the detuning bar, taken on by the spiral
  // Arguments of plot_pixel and draw_globe.
  std::int16_t x = 0, y = 0, colour = 0;
  std::int16_t centre_x = 0, centre_y = 0, radius = 0;
  float step = 0;
};

class Show;

// Watches the script from outside (snapshots, progress); every method defaults to nothing.
class ShowObserver {
 public:
  virtual ~ShowObserver() = default;
  virtual void pause_started(const Show&, std::string_view /*scene*/) {}
  virtual void scene_ended(const Show&, std::string_view /*scene*/) {}
  virtual void show_ended(const Show&) {}
};

struct ShowOptions {
  std::filesystem::path credits_directory = ".";  // where "surpri~1.txt" is looked for
  ShowObserver* observer = nullptr;
};

// How the show ended, for the program's entry.
struct ShowOutcome {
  int exit_status = 0;                  // 0 after a normal end or Ctrl+Break, else the error number
  bool broken = false;                  // Ctrl+Break ended the show or its error report
  std::optional<RunTimeError> error;
  std::string error_line;  // one plain line for standard error without the program's name; empty without error
};

// Everything one run of the show works on; owned by the program's entry. Scenes work through
// `display`, `timing` and, where the show drives the adapter itself, `video`; `machine` is there for
// observers (snapshots) and tests.
class Show {
 public:
  Show(Machine& machine, ShowOptions options);

  Machine& machine;
  DisplayServices display;
  Timing timing;
  DirectVideo video;
  ShowVars vars;
  ShowOptions options;
  StartRecord start;
  DosFile credits_file;            // open only while the credits are read
  std::string_view scene;          // the scene running now, for observers
};

inline constexpr const char* kCreditsFileName = "surpri~1.txt";

// Runs the whole script once and then the end sequence; returns how the show ended.
ShowOutcome run_show(Show& show);

// Reads the credits file before the first scene.
void load_credits(Show& show);
void scene_detuning(Show& show);
void scene_spiral(Show& show);
void scene_credits(Show& show);
void scene_globes(Show& show);
void scene_power_off(Show& show);

// How many pauses a scene makes, for the tests and tools that follow its snapshots: `fixed`, plus
// `per_credit_line` for each line of the credits file.
struct PauseCount {
  int fixed = 0;
  int per_credit_line = 0;
  constexpr int with_credit_lines(int lines) const { return fixed + per_credit_line * lines; }
};

// One scene of the script: the name that labels its snapshots, the scene itself and its pauses.
struct Scene {
  std::string_view name;
  void (*play)(Show&);
  PauseCount pauses;
};

// The scenes in the order the script plays them: written here alone, read by the script and the tests.
inline constexpr auto kScenes = std::to_array<Scene>({
    {"detuning", scene_detuning, {60}},  // one per flash
    {"spiral", scene_spiral, {1}},       // on the blank screen
    // The heading's, one per entry (each line, the empty entry after them and 27 more), the end's.
    {"credits", scene_credits, {30, 1}},
    {"globes", scene_globes, {5}},         // one per globe
    {"power_off", scene_power_off, {47}},  // the white screen's, 30 collapse passes, 16 colours of the dot
});

// The run-time error report on the screen (the steps before the end sequence).
void report_error(Show& show, const RunTimeError& error);
// The plain standard-error line naming an error and its cause.
std::string describe_error(const Show& show, const RunTimeError& error);
// The end sequence: closes the file, restores the start cursor shape and screen mode.
void end_show(Show& show);

}  // namespace outro
