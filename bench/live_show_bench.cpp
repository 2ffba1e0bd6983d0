// Whole shows on the real clock: the window under Xvfb on both ways to the screen (wall time against
// the paced length, CPU over the show and over the spiral's build-up, peak memory), the held final
// screen's CPU, the exhibition loop's memory over three plays, and an in-process front end whose
// every picture takes 30 ms.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/cpu_clock.h"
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

// Starts `argv` with `environment`; `quiet` sends its standard error to /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, bool quiet = false) {
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn starts the child without copying this process's pages, so its peak is its own.
  const int failed = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

// A private Xvfb, 1600x1200 so that the window opens at twice 640x480.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {},
                 true);  // it reports every display number it finds taken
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

// outro started in `folder` with `settings` added to a clean environment; samples its CPU.
class OutroRun {
 public:
  OutroRun(const fs::path& folder, const std::vector<std::string>& settings) {
    std::vector<std::string> environment = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""),
                                            "OUTRO_START_TICKS=" + std::to_string(kStartTicks)};
    environment.insert(environment.end(), settings.begin(), settings.end());
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    pid_ = spawn({OUTRO_BINARY_DIR "/outro"}, environment);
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

// outro in a window on the Xvfb, with `settings` and the renderer added.
OutroRun window_run(const Xvfb& x, const fs::path& folder, const char* renderer, const char* setting) {
  return OutroRun(
      folder, {"DISPLAY=" + x.display(), "OUTRO_DISPLAY=window", setting, std::string("OUTRO_RENDERER=") + renderer});
}

// The window's whole show at the default drawing speed, without the hold.
void BM_WindowShow(benchmark::State& state, const char* renderer) {
  ShowFolder folder;
  const Timeline timeline(folder.path(), kDefaultSpeed);
  for (auto _ : state) {
    Xvfb x;
    if (x.display().empty()) return state.SkipWithError("Xvfb did not start");
    OutroRun outro = window_run(x, folder.path(), renderer, "OUTRO_HOLD=0");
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
BENCHMARK_CAPTURE(BM_WindowShow, software, "software")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowShow, gpu, "gpu")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The final screen held, its cursor blinking, measured for 20 s after the show drew at once.
void BM_WindowHeldFinalScreen(benchmark::State& state, const char* renderer) {
  ShowFolder folder;
  const Timeline timeline(folder.path(), 0);
  for (auto _ : state) {
    Xvfb x;
    if (x.display().empty()) return state.SkipWithError("Xvfb did not start");
    OutroRun outro = window_run(x, folder.path(), renderer, "OUTRO_SPEED=max");
    if (!outro.started()) return state.SkipWithError("outro did not start");
    CpuBetween hold{timeline.length + 2s, timeline.length + 22s};
    while (!hold.done() && !outro.ended_within(50ms)) hold.sample(outro);
    if (!hold.done()) return state.SkipWithError("outro ended before the hold was measured");
    outro.terminate();
    state.counters["cpu_percent"] = hold.percent();
    state.counters["peak_MiB"] = outro.peak_mib;
  }
}
BENCHMARK_CAPTURE(BM_WindowHeldFinalScreen, software, "software")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_WindowHeldFinalScreen, gpu, "gpu")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Resident memory of a running process in MiB, or 0 when it cannot be read.
double resident_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The exhibition loop drawing at once: resident memory in the pause after each of three plays (no
// growth from play to play), and the peak.
void BM_WindowLoopThreePlays(benchmark::State& state) {
  ShowFolder folder;
  const Timeline timeline(folder.path(), 0);
  for (auto _ : state) {
    Xvfb x;
    if (x.display().empty()) return state.SkipWithError("Xvfb did not start");
    OutroRun outro = window_run(x, folder.path(), "software", "OUTRO_SPEED=max");
    if (!outro.started()) return state.SkipWithError("outro did not start");
    std::vector<double> after_play;
    // Play k ends about k lengths and k - 1 pauses of 10 s after the start; 2 s later it is paused.
    while (after_play.size() < 3 && !outro.ended_within(50ms)) {
      const auto k = static_cast<std::int64_t>(after_play.size() + 1);
      if (outro.since_start() >= timeline.length * k + 10s * (k - 1) + 2s)
        after_play.push_back(resident_mib(outro.pid()));
    }
    if (after_play.size() < 3) return state.SkipWithError("the loop ended by itself");
    outro.terminate();
    if (outro.exit_status != 0) return state.SkipWithError("the loop did not end with status 0 on SIGTERM");
    for (std::size_t i = 0; i < after_play.size(); ++i)
      state.counters["rss_after_play" + std::to_string(i + 1) + "_MiB"] = after_play[i];
    state.counters["peak_MiB"] = outro.peak_mib;
  }
}
BENCHMARK(BM_WindowLoopThreePlays)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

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
