// The monitor look on one frame of each mode at 1280x960 (the window's size on a 1600x1200 screen),
// and beside the sharp picture over every refresh of a whole show.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/cpu_clock.h"
#include "offscreen/offscreen_run.h"
#include "pipeline/crt_look.h"
#include "pipeline/looks.h"
#include "pipeline/picture_pipeline.h"
#include "platform/palettes.h"
#include "tests/temp_folder.h"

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

// The picture work of the window's surface over a whole show, in process: the show on the virtual
// clock at the default drawing speed (1,500,000 stores a second) with the live benchmarks'
// three-line credits, every refresh's picture drawn through the sharp picture and the look into
// 32-bit images of `width` x `height` (the largest 4:3 box), as the window draws its changes. CPU
// of the drawing alone (thread clock); `ratio` is the look's over the sharp picture's.
void BM_ShowThroughLooks(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  testing::TempFolder folder;
  folder.write(kCreditsFileName, "first\r\nsecond\r\nthird\r\n");
  const PixelRect place = picture_place(width, height, ScaleRule::fit);
  std::vector<std::uint8_t> sharp_pixels(4 * static_cast<std::size_t>(width) * height), crt_pixels(sharp_pixels.size());
  const OutputImage sharp_target{sharp_pixels.data(), width, height, 4 * width, kRgba32};
  const OutputImage crt_target{crt_pixels.data(), width, height, 4 * width, kRgba32};
  double sharp_ms = 0, crt_ms = 0;
  for (auto _ : state) {
    PicturePipeline sharp(make_look({Look::sharp})), crt(make_look({Look::crt}));
    TrackedPicture picture;
    Nanos sharp_cpu{0}, crt_cpu{0};
    OffscreenOptions options;
    options.stores_per_second = 1'500'000;
    options.credits_directory = folder.path();
    options.frame_sink = [&](const FinishedFrame& frame) {
      picture.hold(frame);
      const PictureFrame shown = picture.frame();
      const Nanos start = bench::thread_cpu_now();
      sharp.draw(shown, sharp_target, place);
      const Nanos between = bench::thread_cpu_now();
      crt.draw(shown, crt_target, place);
      crt_cpu += bench::thread_cpu_now() - between;
      sharp_cpu += between - start;
    };
    if (run_offscreen(options).outcome.exit_status != 0) return state.SkipWithError("the show did not end normally");
    sharp_ms += bench::to_ms(sharp_cpu);
    crt_ms += bench::to_ms(crt_cpu);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["sharp_ms"] = sharp_ms / runs;
  state.counters["crt_ms"] = crt_ms / runs;
  state.counters["ratio"] = crt_ms / sharp_ms;
}
BENCHMARK(BM_ShowThroughLooks)->Args({1280, 960})->Args({1920, 1080})->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace outro
