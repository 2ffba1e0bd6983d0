// outro-render's throughput: seconds of show rendered per second of wall time, to numbered frames
// (also by the number of cores it may use) and to an H.264 video through ffmpeg, at the default size
// and a small one; and ffmpeg's peak memory at the largest size.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "frontends/render_tool/render_job.h"
#include "frontends/render_tool/video_encoder.h"
#include "offscreen/offscreen_run.h"
#include "tests/temp_folder.h"

namespace outro::bench {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kStartTicks = 655360;

RenderOptions render_options(int width) {
  RenderOptions options;
  options.width = width;
  options.height = width * 3 / 4;
  options.start_ticks = kStartTicks;
  options.credits_directory = OUTRO_SOURCE_DIR "/data";
  return options;
}

// The show's emulated length with these options, from a run without any output.
double show_seconds(const RenderOptions& options) {
  OffscreenOptions show;
  show.start_ticks = kStartTicks;
  show.stores_per_second = options.stores_per_second;
  show.credits_directory = options.credits_directory;
  return std::chrono::duration<double>(run_offscreen(show).length).count();
}

// Renders with `with_output` applied to the options, into a fresh folder each time.
template <typename WithOutput>
void render(benchmark::State& state, WithOutput with_output) {
  const testing::TempFolder temp;
  const fs::path& folder = temp.path();
  RenderOptions options = render_options(static_cast<int>(state.range(0)));
  with_output(options, folder);
  const double seconds = show_seconds(options);
  std::FILE* messages = std::tmpfile();
  for (auto _ : state) {
    if (run_render(options, messages, false) != 0) state.SkipWithError("outro-render failed");
  }
  std::fclose(messages);
  state.counters["show_s_per_wall_s"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The output of the video benchmarks: show.mp4 in the folder.
void to_mp4(RenderOptions& options, const fs::path& folder) {
  options.video = folder / "show.mp4";
  options.video_format = VideoFormat::mp4;
}

void BM_RenderFrames(benchmark::State& state) {
  render(state, [](RenderOptions& options, const fs::path& folder) { options.frames_directory = folder / "frames"; });
}
BENCHMARK(BM_RenderFrames)->Arg(1280)->Arg(320)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The same with the monitor look (--crt): RGB frame files.
void BM_RenderFramesCrt(benchmark::State& state) {
  render(state, [](RenderOptions& options, const fs::path& folder) {
    options.frames_directory = folder / "frames";
    options.look = Look::crt;
  });
}
BENCHMARK(BM_RenderFramesCrt)->Arg(1280)->Arg(320)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Frames at 1280x960 with the process's threads on the first `cores` cores it may use (the frame
// files' worker threads take one per core of the affinity).
void BM_RenderFramesByCores(benchmark::State& state) {
  cpu_set_t all, first;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&first);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < state.range(0); ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &first);
      ++taken;
    }
  }
  if (CPU_COUNT(&first) < state.range(0)) return state.SkipWithError("fewer cores than that");
  sched_setaffinity(0, sizeof first, &first);
  render(state, [](RenderOptions& options, const fs::path& folder) {
    options.width = 1280;
    options.height = 960;
    options.frames_directory = folder / "frames";
  });
  sched_setaffinity(0, sizeof all, &all);
}
BENCHMARK(BM_RenderFramesByCores)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_RenderVideoMp4(benchmark::State& state) {
  if (!find_ffmpeg()) return state.SkipWithError("ffmpeg is not installed");
  render(state, to_mp4);
}
BENCHMARK(BM_RenderVideoMp4)->Arg(1280)->Arg(320)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The largest --size bounds ffmpeg's memory (target: under 2 GB). The peak of every child waited
// for so far is the encoder's at this size, the largest; 10 frames a second keep the run short, and
// the encoder's memory depends on the picture size, its threads and its look-ahead, not the rate.
void BM_FfmpegPeakMemoryAtLargestSize(benchmark::State& state) {
  if (!find_ffmpeg()) return state.SkipWithError("ffmpeg is not installed");
  render(state, [](RenderOptions& options, const fs::path& folder) {
    to_mp4(options, folder);
    options.fps = FrameRate{10, 1};
  });
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["ffmpeg_peak_MiB"] = static_cast<double>(children.ru_maxrss) / 1024;
}
BENCHMARK(BM_FfmpegPeakMemoryAtLargestSize)->Arg(kLargestWidth)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace outro::bench
