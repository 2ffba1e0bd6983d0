// outro-render's video against its encoder: the raw stream it sends is recorded once through a
// stand-in for ffmpeg, then ffmpeg alone encodes that recording with the very arguments it got, and
// outro-render runs end to end, pair by pair in the same run; the counter `ratio` is the median of
// the pairs' wall-time ratios. OUTRO_RENDER_PROGRAM names another outro-render to measure (an
// earlier build, for a before-and-after figure).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/spawned_program.h"
#include "frontends/render_tool/video_encoder.h"
#include "tests/temp_folder.h"

extern char** environ;

namespace outro::bench {
namespace {

namespace fs = std::filesystem;
constexpr int kPairs = 3;
constexpr const char* kExtensions[] = {"mp4", "webm", "gif"};  // by the benchmark's first argument

struct Run {
  bool ok = false;
  double seconds = 0;
  double peak_mib = 0;  // the largest resident set of the process and of each child it waited for
};

// Runs `argv` (argv[0] a path) to its end with PATH set to `path`, output to /dev/null.
Run run(const std::vector<std::string>& argv, const std::string& path) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string(*variable).starts_with("PATH=")) environment.emplace_back(*variable);
  }
  environment.push_back("PATH=" + path);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = spawn_program(argv, environment, STDOUT_FILENO);
  Run result;
  if (pid == 0) return result;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Arguments: the format (index into kExtensions) and the width; shipped credits, start tick 655360.
void BM_VideoAgainstFfmpegAlone(benchmark::State& state) {
  const std::optional<fs::path> ffmpeg = find_ffmpeg();
  if (!ffmpeg) return state.SkipWithError("ffmpeg is not installed");
  const testing::TempFolder temp;
  const fs::path& folder = temp.path();
  const std::string extension = kExtensions[state.range(0)];
  const int width = static_cast<int>(state.range(1));
  const char* program = std::getenv("OUTRO_RENDER_PROGRAM");
  const auto render_command = [&](const std::string& video) {
    return std::vector<std::string>{program ? program : OUTRO_BINARY_DIR "/outro-render",
                                    "--video",
                                    (folder / video).string(),
                                    "--size",
                                    std::to_string(width) + "x" + std::to_string(width * 3 / 4),
                                    "--start-ticks",
                                    "655360",
                                    "--credits",
                                    OUTRO_SOURCE_DIR "/data"};
  };
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

  // The stand-in keeps the arguments and the stream, and writes no video.
  fs::create_directory(folder / "stand-in");
  const fs::path stream = folder / "stream.raw", arguments = folder / "arguments";
  std::ofstream(folder / "stand-in" / "ffmpeg")
      << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << arguments << "\nexec cat > " << stream << "\n";
  fs::permissions(folder / "stand-in" / "ffmpeg", fs::perms::owner_all);
  const Run recorded = run(render_command("recorded." + extension), (folder / "stand-in").string() + ":" + path);
  if (!recorded.ok) return state.SkipWithError("the recording run failed");
  std::vector<std::string> alone = {ffmpeg->string()};
  std::ifstream lines(arguments);
  for (std::string line; std::getline(lines, line);) alone.push_back(line == "pipe:0" ? stream.string() : line);
  alone.back() = "file:" + (folder / ("alone." + extension)).string();  // ffmpeg's output, which went to a descriptor

  std::vector<double> ratios, alone_seconds, render_seconds;
  double peak_mib = 0;
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs; ++pair) {
      const Run by_itself = run(alone, path);
      const Run rendered = run(render_command("show." + extension), path);
      if (!by_itself.ok || !rendered.ok) return state.SkipWithError("a run failed");
      ratios.push_back(rendered.seconds / by_itself.seconds);
      alone_seconds.push_back(by_itself.seconds);
      render_seconds.push_back(rendered.seconds);
      peak_mib = std::max(peak_mib, rendered.peak_mib);
    }
  }
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["ffmpeg_alone_s"] = median(alone_seconds);
  state.counters["outro_render_s"] = median(render_seconds);
  state.counters["stream_GB"] = static_cast<double>(fs::file_size(stream)) / 1e9;
  // With the stand-in the largest resident set is outro-render's own (cat's is far smaller).
  state.counters["own_peak_MiB"] = recorded.peak_mib;
  state.counters["with_ffmpeg_peak_MiB"] = peak_mib;
}
BENCHMARK(BM_VideoAgainstFfmpegAlone)
    ->ArgsProduct({{0, 1, 2}, {1280, 640}})
    ->ArgNames({"format", "width"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace outro::bench
