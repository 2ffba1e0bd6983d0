// The real outro in a terminal: a whole show at the default speed on a pseudo-terminal of 80x25,
// 200x60 and 300x100 cells, as block symbols, sixel and kitty images. Wall time against the
// show's paced length, CPU, peak memory and bytes written; the pseudo-terminal is read as fast as
// the program writes, and answers its queries as foot (sixel) or kitty would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "offscreen/offscreen_run.h"

extern char** environ;

namespace outro::bench {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kStartTicks = 1000;
constexpr const char* kCredits = "alpha\r\nbeta\r\ngamma\r\n";
// Cells of 10x20 pixels where the terminal says its pixel size.
constexpr int kCellWidth = 10, kCellHeight = 20;

enum Mode { kSymbols, kSixel, kKitty };

// What the terminal answers to the program's queries, by mode: device attributes without and with
// sixel graphics; the kitty graphics query answered.
constexpr std::string_view kAnswers[] = {"\x1b[?62;22c", "\x1b[?62;4;22c", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c"};
constexpr std::string_view kAskAttributes = "\x1b[c";

// Each screen the program draws begins with the start of synchronized output.
constexpr std::string_view kFrameStart = "\x1b[?2026h";

struct ShowFigures {
  double wall_s = 0, cpu_s = 0, peak_mib = 0, bytes = 0, frames = 0;
  int status = -1;
};

std::vector<std::string> environment_for() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "TERM" && name != "COLORTERM" && name != "TMUX" &&
        name.rfind("OUTRO_", 0) != 0 && name.rfind("LC_", 0) != 0)
      env.push_back(text);
  }
  for (const char* setting :
       {"OUTRO_DISPLAY=terminal", "OUTRO_HOLD=0", "LC_ALL=C.UTF-8", "COLORTERM=truecolor", "TERM=xterm-256color"})
    env.emplace_back(setting);
  env.push_back("OUTRO_START_TICKS=" + std::to_string(kStartTicks));
  return env;
}

// Runs outro in `folder` on a new pseudo-terminal of `columns` x `rows` and reads all it writes.
ShowFigures run_in_terminal(const fs::path& folder, int columns, int rows, Mode mode) {
  ShowFigures figures;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return figures;
  const std::string slave_name = ptsname(master);
  const bool pixels = mode != kSymbols;
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                     static_cast<unsigned short>(pixels ? columns * kCellWidth : 0),
                     static_cast<unsigned short>(pixels ? rows * kCellHeight : 0)};
  std::vector<std::string> env = environment_for();
  std::vector<char*> env_pointers;
  for (std::string& text : env) env_pointers.push_back(text.data());
  env_pointers.push_back(nullptr);
  std::string outro = OUTRO_BINARY_DIR "/outro";
  char* argv[] = {outro.data(), nullptr};
  const std::string directory = folder.string();

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0 || ioctl(slave, TIOCSWINSZ, &size) != 0 ||
        chdir(directory.c_str()) != 0)
      _exit(127);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    execve(argv[0], argv, env_pointers.data());
    _exit(127);
  }
  char buffer[1 << 16];
  std::string tail;  // the last bytes read, for a frame start split between two reads
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 1000) == 0) {
      if (waitpid(pid, nullptr, WNOHANG | WNOWAIT) == pid) break;
      continue;
    }
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: the program has ended
    figures.bytes += static_cast<double>(got);
    const std::string text = tail + std::string(buffer, static_cast<std::size_t>(got));
    for (std::size_t at = text.find(kFrameStart); at != std::string::npos; at = text.find(kFrameStart, at + 1))
      figures.frames += 1;
    // A question that the last read's tail held whole was answered then.
    for (std::size_t at = text.find(kAskAttributes); at != std::string::npos; at = text.find(kAskAttributes, at + 1))
      if (at + kAskAttributes.size() > tail.size() && write(master, kAnswers[mode].data(), kAnswers[mode].size()) < 0)
        break;
    tail = text.substr(text.size() - std::min(text.size(), kFrameStart.size() - 1));
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  figures.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(master);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  figures.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  figures.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return figures;
}

void BM_TerminalShow(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  const Mode mode = static_cast<Mode>(state.range(2));
  std::string pattern = (fs::temp_directory_path() / "outro-terminal-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("no temporary folder");
  const fs::path folder = pattern;
  std::ofstream(folder / "surpri~1.txt") << kCredits;
  OffscreenOptions paced;
  paced.start_ticks = kStartTicks;
  paced.stores_per_second = kDefaultStoresPerSecond;
  paced.credits_directory = folder;
  const double paced_s = std::chrono::duration<double>(run_offscreen(paced).length).count();
  ShowFigures figures;
  for (auto _ : state) {
    figures = run_in_terminal(folder, columns, rows, mode);
    state.SetIterationTime(figures.wall_s);
  }
  fs::remove_all(folder);
  if (figures.status != 0) return state.SkipWithError("outro failed");
  state.counters["paced_s"] = paced_s;
  state.counters["late_s"] = figures.wall_s - paced_s;
  state.counters["cpu_pct"] = 100 * figures.cpu_s / figures.wall_s;
  state.counters["peak_MiB"] = figures.peak_mib;
  state.counters["written_MB"] = figures.bytes / 1e6;
  state.counters["MB_per_s"] = figures.bytes / 1e6 / figures.wall_s;
  state.counters["screens"] = figures.frames;
}

BENCHMARK(BM_TerminalShow)
    ->ArgNames({"columns", "rows", "mode"})
    ->ArgsProduct({{80}, {25}, {kSymbols, kSixel, kKitty}})
    ->ArgsProduct({{200}, {60}, {kSymbols, kSixel, kKitty}})
    ->ArgsProduct({{300}, {100}, {kSymbols, kSixel, kKitty}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace outro::bench
