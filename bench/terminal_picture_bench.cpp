// The terminal front end's cost per picture: a frame late in the spiral's build-up (640x480) and
// one of the globes (320x200) as block symbols, sixel and kitty images, at 80x25, 200x60 and
// 300x100 cells of 10x20 pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "frontends/terminal/picture_cells.h"
#include "offscreen/offscreen_run.h"

namespace outro::bench {
namespace {

// The fullest picture of each graphics mode of a whole show at the default drawing speed: the
// spiral at the end of its build-up, and a globe.
struct ShowPictures {
  IndexedFrame spiral, globes;
  ShowPictures() {
    OffscreenOptions options;
    options.stores_per_second = kDefaultStoresPerSecond;
    options.credits_directory = OUTRO_SOURCE_DIR "/data";
    std::size_t most_lit[2] = {0, 0};
    options.frame_sink = [&](const FinishedFrame& frame) {
      if (frame.mode() == BiosMode::text80x25) return;
      const int which = frame.mode() == BiosMode::planar640x480 ? 0 : 1;
      const IndexedFrame& picture = frame.picture();
      const auto lit = static_cast<std::size_t>(
          std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t pixel) { return pixel != 0; }));
      if (lit <= most_lit[which]) return;
      most_lit[which] = lit;
      (which == 0 ? spiral : globes) = picture;
    };
    run_offscreen(options);
  }
};

const ShowPictures& pictures() {
  static const ShowPictures kPictures;
  return kPictures;
}

void BM_TerminalPicture(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  const char* terms[] = {"TERM=xterm-256color", "TERM=foot", "TERM=xterm-kitty"};
  std::string term = terms[state.range(2)], colour = "COLORTERM=truecolor";
  char* environment[] = {term.data(), colour.data(), nullptr};
  PictureCells cells(ColourDepth::direct, true);
  const PictureKind graphics = graphics_named_by(environment);
  const bool pixels = state.range(2) != 0;
  const TerminalSize size{columns, rows, pixels ? columns * 10 : 0, pixels ? rows * 20 : 0};
  const IndexedFrame& frame = state.range(3) == 0 ? pictures().spiral : pictures().globes;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const CellRows drawn = cells.draw(frame, size, graphics);
    bytes = 0;
    for (const std::string& row : drawn.rows) bytes += row.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_TerminalPicture)
    ->ArgNames({"columns", "rows", "mode", "globes"})
    ->ArgsProduct({{80}, {25}, {0, 1, 2}, {0, 1}})
    ->ArgsProduct({{200}, {60}, {0, 1, 2}, {0, 1}})
    ->ArgsProduct({{300}, {100}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro::bench
