// The monitor look on one frame of each mode at 1280x960 (the window's size on a 1600x1200 screen).
#include <benchmark/benchmark.h>

#include <vector>

#include "pipeline/crt_look.h"
#include "platform/palettes.h"

namespace outro {
namespace {

// A busy picture of the default palette's colours: every pixel differs from its neighbours.
std::vector<Rgb8> busy_picture(int width, int height) {
  std::vector<Rgb8> rgb(static_cast<std::size_t>(width) * height);
  std::uint32_t state = 12345;
  for (Rgb8& pixel : rgb) {
    state = state * 1103515245u + 12345u;
    pixel = to_rgb8(kDefaultDacPalette[(state >> 16) & 0xFF]);
  }
  return rgb;
}

// Arguments: native width, height, scanlines; the output is 1280x960 RGBA.
void BM_CrtLookFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int scanlines = static_cast<int>(state.range(2));
  constexpr int kOutWidth = 1280, kOutHeight = 960;
  const std::vector<Rgb8> picture = busy_picture(width, height);
  std::vector<std::uint8_t> out(4 * kOutWidth * kOutHeight);
  CrtLook look;
  look.take_picture(picture, width, height, scanlines, Nanos(0));
  // Two formats in turn: the look keeps its picture in the format drawn last, so each drawing
  // works all of it out again.
  constexpr PixelFormat kXrgb32{PixelLayout::packed32, 16, 8, 0, 0xFF000000u};
  const OutputImage targets[2] = {{out.data(), kOutWidth, kOutHeight, 4 * kOutWidth, kRgba32},
                                  {out.data(), kOutWidth, kOutHeight, 4 * kOutWidth, kXrgb32}};
  const PixelRect place{0, 0, kOutWidth, kOutHeight};
  look.draw_picture(place, place, targets[0]);  // builds the tables
  int turn = 1;
  for (auto _ : state) {
    look.draw_picture(place, place, targets[turn]);
    turn = 1 - turn;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * kOutWidth * kOutHeight,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrtLookFrame)
    ->Args({720, 400, 400})
    ->Args({640, 480, 480})
    ->Args({320, 200, 400})
    ->Unit(benchmark::kMillisecond);

// A frame taken (afterglow and light of the changed picture) and drawn whole.
void BM_CrtLookTakeAndDraw(benchmark::State& state) {
  constexpr int kOutWidth = 1280, kOutHeight = 960;
  std::vector<Rgb8> a = busy_picture(640, 480), b = a;
  for (Rgb8& p : b) p.r = static_cast<std::uint8_t>(255 - p.r);
  std::vector<std::uint8_t> out(4 * kOutWidth * kOutHeight);
  CrtLook look;
  const OutputImage target{out.data(), kOutWidth, kOutHeight, 4 * kOutWidth, kRgba32};
  const PixelRect place{0, 0, kOutWidth, kOutHeight};
  long long frame = 0;
  for (auto _ : state) {
    look.take_picture(frame % 2 ? a : b, 640, 480, 480, Nanos(frame * 16'683'333));
    look.draw_picture(place, place, target);
    ++frame;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CrtLookTakeAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace outro
