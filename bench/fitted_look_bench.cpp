// The fitted look against the nearest look on the screens people have: a frame of each mode drawn
// whole into the largest 4:3 box of 1366x768 (1024x768) and 1920x1080 (1440x1080), 32-bit pixels as
// the window's surface takes them; the counter `ns_per_pixel` per output pixel. Busy frames (every
// pixel a random colour: every edge blends, the worst case) and a full text screen (letters on
// black, as the show's text screens are).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pipeline/fitted_look.h"
#include "pipeline/nearest_look.h"
#include "pipeline/picture_pipeline.h"
#include "platform/vga.h"
#include "platform/video_decoding.h"

namespace outro::bench {
namespace {

constexpr PixelFormat kXrgb32{PixelLayout::packed32, 16, 8, 0, 0};

// A mode's picture with every pixel its own random colour of the palette: no run of equal pixels.
IndexedFrame busy(int width, int height, int colours) {
  std::mt19937 random(3);
  IndexedFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height), {}};
  for (int c = 0; c < colours; ++c)
    frame.palette.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                             static_cast<std::uint8_t>(random())});
  for (std::uint8_t& pixel : frame.pixels) pixel = static_cast<std::uint8_t>(random() % colours);
  return frame;
}

// A text screen full of letters, the cursor on its last row.
IndexedFrame text_screen() {
  Vga vga;
  vga.set_mode(BiosMode::text80x25);
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < kTextColumns; ++column)
      vga.cell(row, column) = TextCell{static_cast<std::uint8_t>('A' + (row + column) % 26), 0x07};
  IndexedFrame picture;
  decode_indexed(vga, picture);
  return picture;
}

// Arguments: the box's height (768 or 1080), the picture (0 busy text-sized 720x400, 1 busy
// 640x480, 2 busy 320x200, 3 the text screen), the look (0 nearest, 1 fitted).
void BM_SharpLookWholeFrame(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0)), width = height * 4 / 3;
  static constexpr int kModes[4][3] = {{720, 400, 16}, {640, 480, 16}, {320, 200, 256}, {720, 400, 16}};
  const int* mode = kModes[state.range(1)];
  const IndexedFrame picture = state.range(1) == 3 ? text_screen() : busy(mode[0], mode[1], mode[2]);
  std::vector<std::uint8_t> surface(static_cast<std::size_t>(width) * height * 4);
  PicturePipeline pipeline(state.range(2) == 1 ? std::unique_ptr<PictureLook>(std::make_unique<FittedLook>())
                                               : std::make_unique<NearestLook>());
  const OutputImage target{surface.data(), width, height, width * 4, kXrgb32};
  for (auto _ : state) {
    pipeline.draw({picture}, target, {0, 0, width, height}, true);
    benchmark::DoNotOptimize(surface.data());
  }
  state.SetLabel(std::string(state.range(1) == 3 ? "text screen " : "busy ") + std::to_string(mode[0]) + "x" +
                 std::to_string(mode[1]) + " into " + std::to_string(width) + "x" + std::to_string(height) +
                 (state.range(2) == 1 ? " fitted" : " nearest"));
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(width) * height * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SharpLookWholeFrame)->ArgsProduct({{768, 1080}, {0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace outro::bench
