// The picture pipeline's own cost: a whole text screen into the window's 1280x960 surface, a
// 640x480 picture to outro-render's fractional 1000x750 indices, and one cursor blink of the held
// final screen as the window handles it (the monitor's frame, its rows copied across threads twice,
// the changed tile compared and drawn).
#include <benchmark/benchmark.h>

#include <vector>

#include "pipeline/picture_pipeline.h"
#include "platform/monitor.h"

namespace outro::bench {
namespace {

constexpr PixelFormat kXrgb32{PixelLayout::packed32, 16, 8, 0, 0};

// A text screen full of characters with the cursor on its last row, as the final screen has.
Vga text_screen() {
  Vga vga;
  vga.set_mode(BiosMode::text80x25);
  for (int row = 0; row < kTextRows; ++row)
    for (int column = 0; column < kTextColumns; ++column)
      vga.cell(row, column) = TextCell{static_cast<std::uint8_t>('A' + (row + column) % 26), 0x07};
  vga.set_cursor(CursorPosition{24, 0});
  return vga;
}

void BM_PipelineTextInto1280x960Surface(benchmark::State& state) {
  IndexedFrame picture;
  decode_indexed(text_screen(), picture);
  std::vector<std::uint8_t> surface(1280 * 960 * 4);
  PicturePipeline pipeline;
  for (auto _ : state) {
    pipeline.draw({picture}, {surface.data(), 1280, 960, 1280 * 4, kXrgb32}, {0, 0, 1280, 960}, true);
    benchmark::DoNotOptimize(surface.data());
  }
}
BENCHMARK(BM_PipelineTextInto1280x960Surface)->Unit(benchmark::kMicrosecond);

void BM_Pipeline640x480To1000x750Indices(benchmark::State& state) {
  IndexedFrame picture{640, 480, std::vector<std::uint8_t>(640 * 480), std::vector<Rgb8>(16)};
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 7 % 16);
  std::vector<std::uint8_t> scaled(1000 * 750);
  PicturePipeline pipeline;
  for (auto _ : state) {
    pipeline.draw({picture}, {scaled.data(), 1000, 750, 1000, kIndexed8}, {0, 0, 1000, 750}, true);
    benchmark::DoNotOptimize(scaled.data());
  }
}
BENCHMARK(BM_Pipeline640x480To1000x750Indices)->Unit(benchmark::kMicrosecond);

// One blink of the held final screen as the window thread shows it: the still screen brought to the
// next blink phase (the cursor's cell drawn again), its changed tile compared and drawn at 1280x960.
void BM_HeldScreenBlink(benchmark::State& state) {
  Vga vga = text_screen();
  Monitor monitor;
  TrackedPicture pending, shown;
  std::vector<std::uint8_t> surface(1280 * 960 * 4);
  const OutputImage target{surface.data(), 1280, 960, 1280 * 4, kXrgb32};
  PicturePipeline pipeline;
  pending.hold(monitor.refresh(vga, Nanos(0)));
  shown.take(pending);
  pipeline.draw(shown.frame(), target, {0, 0, 1280, 960});
  for (auto _ : state) {
    shown.show_blinks_at(shown.next_blink_change());
    benchmark::DoNotOptimize(pipeline.draw(shown.frame(), target, {0, 0, 1280, 960}).size());
  }
}
BENCHMARK(BM_HeldScreenBlink)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace outro::bench
