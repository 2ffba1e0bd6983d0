// Whole shows on the real clock: the window under Xvfb on both ways to the screen (wall time against
// the paced length, CPU over the show and over the spiral's build-up, peak memory), the monitor
// look's CPU beside the sharp picture's in the window and full screen, the held final
// screen's CPU, the exhibition loop's memory over three plays, and an in-process front end whose
// every picture takes 30 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/blink_floor.h"
#include "bench/cpu_clock.h"
#include "bench/spawned_program.h"
#include "host/real_time.h"
#include "offscreen/offscreen_run.h"
#include "tests/temp_folder.h"

extern char** environ;

namespace outro::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t kStartTicks = 1000;
constexpr const char* kCredits = "first\r\nsecond\r\nthird\r\n";
constexpr std::uint64_t kDefaultSpeed = 1'500'000;

double seconds_of(Nanos n) { return static_cast<double>(n.count()) / 1e9; }

// A folder holding the three-line credits file the shows read.
struct ShowFolder : testing::TempFolder {
  ShowFolder() { write(kCreditsFileName, kCredits); }
};

// The moments of the show on virtual time: its length and the spiral's build-up.
struct Timeline : ShowObserver {
  Timeline(const fs::path& credits, std::uint64_t stores_per_second) {
    VirtualFrontEnd front_end;
    Machine machine(front_end, TickClock::at_tick(kStartTicks), MachineConfig{.stores_per_second = stores_per_second});
    Show show(machine, ShowOptions{credits, this});
    run_show(show);
    length = machine.now();
  }
  // The spiral's scene opens with a 2 s pause on a blank screen; the build-up follows it.
  void pause_started(const Show& show, std::string_view scene) override {
    if (scene == "spiral") spiral_start = show.machine.now() + 2s;
  }
  void scene_ended(const Show& show, std::string_view scene) override {
    if (scene == "spiral") spiral_end = show.machine.now();
  }
  Nanos length{0}, spiral_start{0}, spiral_end{0};
};

// CPU time of every thread of a running process, in nanoseconds (scheduler accounting).
std::optional<Nanos> process_cpu(pid_t pid) {
  std::error_code error;
  Nanos total{0};
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    long long on_cpu = 0;
    if (in >> on_cpu) total += Nanos(on_cpu);
  }
  if (error) return std::nullopt;
  return total;
}

// A private Xvfb, by default 1600x1200 so that the window opens at twice 640x480.
class Xvfb {
 public:
  explicit Xvfb(const char* screen = "1600x1200x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = spawn_program({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, {},
                         STDERR_FILENO);  // it reports every display number it finds taken
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ != 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// openbox on an Xvfb, ready once it has run its start-up command.
class WindowManager {
 public:
  WindowManager(const Xvfb& x, const fs::path& scratch) {
    const fs::path ready = scratch / "openbox-ready";
    pid_ = spawn_program({"openbox", "--startup", "touch '" + ready.string() + "'"},
                         {"DISPLAY=" + x.display(), "HOME=" + scratch.string()}, STDERR_FILENO);
    const RealTime clock;
    while (pid_ != 0 && !fs::exists(ready) && clock.now() < 20s) clock.sleep_until(clock.now() + 10ms);
    ready_ = fs::exists(ready);
  }
  ~WindowManager() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = 0;
  bool ready_ = false;
};

// The environment of this process without its OUTRO_ settings: what a user's shell hands on.
std::vector<std::string> user_environment() {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("OUTRO_") && !entry.starts_with("DISPLAY=")) environment.emplace_back(entry);
  }
  return environment;
}

// The outro measured: OUTRO_BENCH_OUTRO names another build's (to compare two), else this build's.
std::string program() {
  const char* other = std::getenv("OUTRO_BENCH_OUTRO");
  return other ? other : OUTRO_BINARY_DIR "/outro";
}

// outro started in `folder` with `settings` added to a clean environment (or to the user's);
// samples its CPU.
class OutroRun {
 public:
  OutroRun(const fs::path& folder, const std::vector<std::string>& settings, bool as_user = false) {
    std::vector<std::string> environment =
        as_user ? user_environment()
                : std::vector<std::string>{"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""),
                                           "OUTRO_START_TICKS=" + std::to_string(kStartTicks)};
    environment.insert(environment.end(), settings.begin(), settings.end());
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    pid_ = spawn_program({program()}, environment);
    fs::current_path(previous);
  }
  ~OutroRun() {
    if (running()) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  bool started() const { return pid_ != 0; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ != 0 && !exited_; }
  Nanos since_start() const { return clock_.now(); }
  std::optional<Nanos> cpu() const { return process_cpu(pid_); }

  // Whether it ended within the next `period` (then its figures are final).
  bool ended_within(Nanos period) {
    clock_.sleep_until(clock_.now() + period);
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
    record(status, usage);
    return true;
  }
  // Asks it to end as a desktop's session would, and waits.
  void terminate() {
    kill(pid_, SIGTERM);
    finish();
  }
  void finish() {
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, 0, &usage) == pid_) record(status, usage);
  }

  Nanos wall{0}, total_cpu{0};
  double peak_mib = 0;
  int exit_status = -1;

 private:
  void record(int status, const rusage& usage) {
    exited_ = true;
    wall = clock_.now();
    const auto as_nanos = [](timeval t) { return Nanos(t.tv_sec * 1'000'000'000LL + t.tv_usec * 1000LL); };
    total_cpu = as_nanos(usage.ru_utime) + as_nanos(usage.ru_stime);
    peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  RealTime clock_;
  pid_t pid_ = 0;
  bool exited_ = false;
};

// outro's CPU between two moments since its start, taken from samples while it runs.
struct CpuBetween {
  CpuBetween(Nanos from_start, Nanos to_start) : from(from_start), to(to_start) {}
  void sample(const OutroRun& outro) {
    if (taken == 2 || outro.since_start() < (taken == 0 ? from : to)) return;
    const std::optional<Nanos> cpu = outro.cpu();
    if (!cpu) return;
    (taken == 0 ? at_from : at_to) = *cpu;
    ++taken;
  }
  bool done() const { return taken == 2; }
  double percent() const { return 100.0 * seconds_of(at_to - at_from) / seconds_of(to - from); }

  Nanos from, to;
  Nanos at_from{0}, at_to{0};
  int taken = 0;  // samples taken: at `from`, then at `to`
};

// outro in a window on the Xvfb, with `setting`, the renderer and the monitor look on or off added.
OutroRun window_run(const Xvfb& x, const fs::path& folder, const char* renderer, const char* setting,
                    bool crt = false) {
  return OutroRun(folder, {"DISPLAY=" + x.display(), "OUTRO_DISPLAY=window", setting,
                           std::string("OUTRO_RENDERER=") + renderer, crt ? "OUTRO_CRT=1" : "OUTRO_CRT=0"});
}

// The window's whole show at the default drawing speed, without the hold.
void BM_WindowShow(benchmark::State& state, const char* renderer, bool crt) {
  ShowFolder folder;
  const Timeline timeline(folder.path(), kDefaultSpeed);
  for (auto _ : state) {
    Xvfb x;
    if (x.display().empty()) return state.SkipWithError("Xvfb did not start");
    OutroRun outro = window_run(x, folder.path(), renderer, "OUTRO_HOLD=0", crt);
    if (!outro.started()) return state.SkipWithError("outro did not start");
    // The build-up measured from 0.3 s after its start (the window takes a moment to open) to its end.
    if (timeline.spiral_end < timeline.spiral_start + 1s) return state.SkipWithError("no spiral build-up seen");
    CpuBetween spiral{timeline.spiral_start + 300ms, timeline.spiral_end};
    while (!outro.ended_within(10ms)) spiral.sample(outro);
    if (outro.exit_status != 0 || !spiral.done()) return state.SkipWithError("the show did not run through");
    state.counters["wall_s"] = seconds_of(outro.wall);
    state.counters["paced_s"] = seconds_of(timeline.length);
    state.counters["cpu_percent"] = 100.0 * seconds_of(outro.total_cpu) / seconds_of(outro.wall);
    state.counters["spiral_cpu_percent"] = spiral.percent();
    state.counters["peak_MiB"] = outro.peak_mib;
  }
}
BENCHMARK_CAPTURE(BM_WindowShow, software, "software", false)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowShow, gpu, "gpu", false)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// With the monitor look (OUTRO_CRT=1).
BENCHMARK_CAPTURE(BM_WindowShow, software_crt, "software", true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowShow, gpu_crt, "gpu", true)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The monitor look's cost in the window over a whole show, on the surface path: the sharp picture
// and the look one after the other, two pairs in one run, at 1280x960 (a window on a 1600x1200
// screen) and full screen on a 1920x1080 screen under openbox (the exhibition loop, over its first
// play). CPU of all threads; `ratio` is the look's over the sharp picture's, the mean of the pairs.
void BM_WindowLookCost(benchmark::State& state, const char* screen, bool full_screen) {
  ShowFolder folder;
  const Timeline timeline(folder.path(), kDefaultSpeed);
  // One whole show's CPU in seconds, or nothing if it did not run through.
  const auto show_cpu = [&](const Xvfb& x, bool crt) -> std::optional<double> {
    OutroRun outro = window_run(x, folder.path(), "software", full_screen ? "OUTRO_LOOP=1" : "OUTRO_HOLD=0", crt);
    if (!outro.started()) return std::nullopt;
    if (!full_screen) {
      while (!outro.ended_within(50ms)) {
      }
      if (outro.exit_status != 0) return std::nullopt;
      return seconds_of(outro.total_cpu);
    }
    while (outro.since_start() < timeline.length) {
      if (outro.ended_within(10ms)) return std::nullopt;
    }
    const std::optional<Nanos> cpu = outro.cpu();
    outro.terminate();
    if (!cpu) return std::nullopt;
    return seconds_of(*cpu);
  };
  for (auto _ : state) {
    Xvfb x(screen);
    if (x.display().empty()) return state.SkipWithError("Xvfb did not start");
    testing::TempFolder scratch;
    std::optional<WindowManager> wm;
    if (full_screen && !wm.emplace(x, scratch.path()).ready()) return state.SkipWithError("openbox did not start");
    double sharp = 0, crt = 0, ratios = 0;
    constexpr int kPairs = 2;
    for (int pair = 0; pair < kPairs; ++pair) {
      const std::optional<double> sharp_s = show_cpu(x, false), crt_s = show_cpu(x, true);
      if (!sharp_s || !crt_s) return state.SkipWithError("the show did not run through");
      sharp += *sharp_s;
      crt += *crt_s;
      ratios += *crt_s / *sharp_s;
    }
    state.counters["sharp_cpu_s"] = sharp / kPairs;
    state.counters["crt_cpu_s"] = crt / kPairs;
    state.counters["ratio"] = ratios / kPairs;
    state.counters["paced_s"] = seconds_of(timeline.length);
  }
}
BENCHMARK_CAPTURE(BM_WindowLookCost, window_1280x960, "1600x1200x24", false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowLookCost, full_screen_1920x1080, "1920x1080x24", true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// What a process has used, as seen from outside: utime + stime of /proc/PID/stat (clock ticks,
// the figure a user reads), the scheduler's nanoseconds of all threads, and the sleeps each thread
// was woken from (voluntary context switches), by thread name.
struct OutsideView {
  long long ticks = 0;
  Nanos on_cpu{0};
  std::map<std::string, long long> wakes;  // by thread name ("outro", "llvmpipe-N" as "llvmpipe")

  static std::optional<OutsideView> of(pid_t pid) {
    OutsideView view;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) view.ticks += std::stoll(field);  // utime, stime
    }
    const std::optional<Nanos> cpu = process_cpu(pid);
    if (!cpu) return std::nullopt;
    view.on_cpu = *cpu;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
      std::ifstream status(task.path() / "status");
      std::string name, line;
      long long voluntary = 0;
      while (std::getline(status, line)) {
        if (line.starts_with("Name:")) name = line.substr(line.find_first_not_of(" \t", 5));
        if (line.starts_with("voluntary_ctxt_switches:")) voluntary = std::stoll(line.substr(24));
      }
      if (name.starts_with("llvmpipe")) name = "llvmpipe";
      view.wakes[name] += voluntary;
    }
    return view;
  }
};

struct HeldScreenCase {
  const char* renderer;  // OUTRO_RENDERER, or "" for the program's own choice
  const char* screen;
  bool window_manager;
  bool crt = false;  // OUTRO_CRT=1: the monitor look
};

// The final screen held, its cursor blinking, as a user runs it: outro started from a shell's
// environment with OUTRO_SPEED=max in a folder with a two-line credits file, measured from outside
// over 30 s once the show has ended. cpu_percent is utime + stime in clock ticks (10 ms each: 30 s
// resolve 0.033 %), precise_cpu_percent the scheduler's count. Measured over the same 30 s, the
// floors of blink_floor.h: floor_sleeper_cpu_percent and floor_x_client_cpu_percent (scheduler's
// counts), what a program doing nothing but wake for each blink, and sending its cell, costs here.
void BM_WindowHeldFinalScreen(benchmark::State& state, HeldScreenCase held) {
  testing::TempFolder folder;
  folder.write(kCreditsFileName, "the first line\r\nthe second line\r\n");
  const Timeline timeline(folder.path(), 0);
  constexpr Nanos kMeasured = 30s;
  for (auto _ : state) {
    Xvfb x(held.screen);
    if (x.display().empty()) return state.SkipWithError("Xvfb did not start");
    std::optional<WindowManager> wm;
    if (held.window_manager && !wm.emplace(x, folder.path()).ready())
      return state.SkipWithError("openbox did not start");
    std::vector<std::string> settings = {"DISPLAY=" + x.display(), "OUTRO_SPEED=max"};
    if (*held.renderer) settings.push_back(std::string("OUTRO_RENDERER=") + held.renderer);
    if (held.crt) settings.push_back("OUTRO_CRT=1");
    OutroRun outro(folder.path(), settings, true);
    if (!outro.started()) return state.SkipWithError("outro did not start");
    const Nanos from = timeline.length + 2s;
    while (outro.since_start() < from) {
      if (outro.ended_within(50ms)) return state.SkipWithError("outro ended before the hold was measured");
    }
    const pid_t sleeper = start_blink_floor(BlinkFloorKind::sleeper, x.display());
    const pid_t x_client = start_blink_floor(BlinkFloorKind::x_client, x.display());
    RealTime floor_clock;
    floor_clock.sleep_until(floor_clock.now() + 1s);  // both started and mapped
    const std::optional<OutsideView> before = OutsideView::of(outro.pid());
    const std::optional<Nanos> sleeper_before = process_cpu(sleeper), x_client_before = process_cpu(x_client);
    const Nanos measured_from = outro.since_start();
    while (outro.since_start() < measured_from + kMeasured) {
      if (outro.ended_within(50ms)) return state.SkipWithError("outro ended while the hold was measured");
    }
    const std::optional<OutsideView> after = OutsideView::of(outro.pid());
    const std::optional<Nanos> sleeper_after = process_cpu(sleeper), x_client_after = process_cpu(x_client);
    end_blink_floor(sleeper);
    end_blink_floor(x_client);
    outro.terminate();
    if (!before || !after) return state.SkipWithError("outro's figures could not be read");
    const double seconds = seconds_of(kMeasured);
    state.counters["cpu_percent"] =
        100.0 * static_cast<double>(after->ticks - before->ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    state.counters["precise_cpu_percent"] = 100.0 * seconds_of(after->on_cpu - before->on_cpu) / seconds;
    if (sleeper_before && sleeper_after)
      state.counters["floor_sleeper_cpu_percent"] = 100.0 * seconds_of(*sleeper_after - *sleeper_before) / seconds;
    if (x_client_before && x_client_after)
      state.counters["floor_x_client_cpu_percent"] = 100.0 * seconds_of(*x_client_after - *x_client_before) / seconds;
    for (const auto& [name, wakes] : after->wakes) {
      const auto earlier = before->wakes.find(name);
      const long long from_count = earlier == before->wakes.end() ? 0 : earlier->second;
      state.counters["wakes_per_s_" + name] = static_cast<double>(wakes - from_count) / seconds;
    }
    state.counters["peak_MiB"] = outro.peak_mib;
  }
}
#define HELD_SCREEN_CASE(name, renderer, screen, wm)                                      \
  BENCHMARK_CAPTURE(BM_WindowHeldFinalScreen, name, HeldScreenCase{renderer, screen, wm}) \
      ->Iterations(1)                                                                     \
      ->UseRealTime()                                                                     \
      ->Unit(benchmark::kSecond)
HELD_SCREEN_CASE(software_1600x1200, "", "1600x1200x24", false);
HELD_SCREEN_CASE(software_1280x1024, "", "1280x1024x24", false);
HELD_SCREEN_CASE(software_1600x1200_openbox, "", "1600x1200x24", true);
HELD_SCREEN_CASE(software_1280x1024_openbox, "", "1280x1024x24", true);
HELD_SCREEN_CASE(gpu_1600x1200, "gpu", "1600x1200x24", false);
HELD_SCREEN_CASE(gpu_1280x1024, "gpu", "1280x1024x24", false);
HELD_SCREEN_CASE(gpu_1600x1200_openbox, "gpu", "1600x1200x24", true);
HELD_SCREEN_CASE(gpu_1280x1024_openbox, "gpu", "1280x1024x24", true);
BENCHMARK_CAPTURE(BM_WindowHeldFinalScreen, software_1600x1200_crt, HeldScreenCase{"", "1600x1200x24", false, true})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A front end on the real clock whose every picture takes 30 ms, two refreshes and more.
class SlowPictureFrontEnd : public FrontEnd {
 public:
  Nanos now() override { return time_.now(); }
  void poll_keys(Keyboard&) override {}
  void present(const FinishedFrame&) override {
    ++presents;
    time_.sleep_until(time_.now() + 30ms);
  }
  void sleep_until(Nanos t) override { time_.sleep_until(t); }
  int presents = 0;

 private:
  RealTime time_;
};

void BM_SlowPictureShow(benchmark::State& state) {
  ShowFolder folder;
  const Timeline timeline(folder.path(), kDefaultSpeed);
  for (auto _ : state) {
    SlowPictureFrontEnd front_end;
    const Nanos cpu_start = process_cpu_now();
    Machine machine(front_end, TickClock::at_tick(kStartTicks), MachineConfig{kDefaultSpeed, true});
    Show show(machine, ShowOptions{folder.path(), nullptr});
    run_show(show);
    const Nanos wall = front_end.now();
    state.counters["wall_s"] = seconds_of(wall);
    state.counters["paced_s"] = seconds_of(timeline.length);
    state.counters["cpu_percent"] = 100.0 * seconds_of(process_cpu_now() - cpu_start) / seconds_of(wall);
    state.counters["pictures"] = front_end.presents;
  }
}
BENCHMARK(BM_SlowPictureShow)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace outro::bench
