// The picture pipeline: nearest-neighbour placement with black around in every output format,
// redrawing only what changed (grown by a look's reach) leaves the same pixels as drawing
// everything again, and a look gets the native picture unscaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pipeline/fitted_look.h"
#include "pipeline/palette_expansion.h"
#include "pipeline/picture_pipeline.h"
#include "pipeline/scale_rule.h"
#include "platform/monitor.h"

namespace outro {
namespace {

constexpr PixelFormat kXrgb32{PixelLayout::packed32, 16, 8, 0, 0};

struct Buffer {
  Buffer(int width, int height, int pitch, PixelFormat format)
      : width(width),
        height(height),
        pitch(pitch),
        format(format),
        bytes(static_cast<std::size_t>(pitch * height * format.bytes_per_pixel()), 0xA5) {}
  OutputImage view() {
    return {bytes.data(), width, height, static_cast<std::ptrdiff_t>(pitch) * format.bytes_per_pixel(), format};
  }
  std::uint32_t at(int x, int y) const {
    const int size = format.bytes_per_pixel();
    std::uint32_t value = 0;
    std::memcpy(&value, &bytes[static_cast<std::size_t>((y * pitch + x) * size)], static_cast<std::size_t>(size));
    return value;
  }
  int width, height, pitch;
  PixelFormat format;
  std::vector<std::uint8_t> bytes;
};

IndexedFrame patterned(int width, int height, int colour_count) {
  IndexedFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height)),
                     std::vector<Rgb8>(static_cast<std::size_t>(colour_count))};
  for (int i = 0; i < colour_count; ++i)
    frame.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                  static_cast<std::uint8_t>(i * 7 + 1)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      frame.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x * 7 + y * 3) % colour_count);
  return frame;
}

struct Placement {
  const char* name;
  int picture_width, picture_height, colour_count;
  int target_width, target_height, pitch;
  PixelRect place;
};

const Placement kPlacements[] = {
    {"text 720x400 into 1280x960", 720, 400, 16, 1280, 960, 1280, {0, 0, 1280, 960}},
    {"640x480 doubled, centred with borders", 640, 480, 16, 1400, 1000, 1408, {60, 20, 1280, 960}},
    {"320x200 into 640x480", 320, 200, 256, 640, 480, 640, {0, 0, 640, 480}},
    {"text into a window smaller than 640x480", 720, 400, 16, 500, 300, 512, {50, 0, 400, 300}},
    {"text at 1000x750, a fractional size", 720, 400, 16, 1000, 750, 1000, {0, 0, 1000, 750}},
};

const PixelFormat kFormats[] = {kXrgb32, kRgba32, kRgb24, kIndexed8};

// The native pixel under the centre of place pixel d.
int centre_source(int d, int native_size, int place_size) {
  return static_cast<int>((2LL * d + 1) * native_size / (2LL * place_size));
}

TEST(PicturePipeline, DrawsEveryPixelFromTheNativePixelUnderItsCentreWithBlackAroundInEveryFormat) {
  for (const Placement& p : kPlacements) {
    for (const PixelFormat& format : kFormats) {
      SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(format.bytes_per_pixel()) + " bytes");
      const IndexedFrame picture = patterned(p.picture_width, p.picture_height, p.colour_count);
      Buffer buffer(p.target_width, p.target_height, p.pitch, format);
      PicturePipeline pipeline;
      const auto drawn = pipeline.draw({picture}, buffer.view(), p.place);
      EXPECT_EQ(drawn, (std::vector<PixelRect>{{0, 0, p.target_width, p.target_height}}));
      const std::uint32_t black = pixel_value(Rgb8{}, format);
      int wrong = 0;
      for (int y = 0; y < p.target_height; ++y) {
        for (int x = 0; x < p.target_width; ++x) {
          const int px = x - p.place.x, py = y - p.place.y;
          if (px < 0 || py < 0 || px >= p.place.width || py >= p.place.height) {
            wrong += buffer.at(x, y) != black;
            continue;
          }
          const int sx = centre_source(px, p.picture_width, p.place.width);
          const int sy = centre_source(py, p.picture_height, p.place.height);
          const std::uint8_t index = picture.pixels[static_cast<std::size_t>(sy * p.picture_width + sx)];
          const std::uint32_t expected =
              format.layout == PixelLayout::indexed8 ? index : pixel_value(picture.palette[index], format);
          wrong += buffer.at(x, y) != expected;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(PicturePipeline, Rgba32AndRgb24HoldTheColoursAsBytesInOrder) {
  const IndexedFrame picture{1, 1, {1}, {Rgb8{}, Rgb8{10, 20, 30}}};
  PictureImage rgba(kRgba32), rgb(kRgb24);
  rgba.update({picture});
  rgb.update({picture});
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.pixels().begin(), rgba.pixels().end()),
            (std::vector<std::uint8_t>{10, 20, 30, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(rgb.pixels().begin(), rgb.pixels().end()),
            (std::vector<std::uint8_t>{10, 20, 30}));
}

// A look that spreads each native pixel's light `reach` output pixels: every output pixel is the
// brightest red of the native pixels whose nearest-neighbour footprint lies within `reach`.
class SpreadingLook final : public PictureLook {
 public:
  explicit SpreadingLook(int reach) : reach_(reach) {}
  bool reads_rgb() const override { return true; }
  int reach_px(const LookSource&, PixelRect) const override { return reach_; }
  void draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) override {
    last_native_width = source.indexed.width;
    last_scanlines = source.scanlines;
    const int w = source.indexed.width, h = source.indexed.height;
    for (int y = region.y; y < region.y + region.height; ++y)
      for (int x = region.x; x < region.x + region.width; ++x) {
        std::uint8_t red = 0;
        for (int dy = -reach_; dy <= reach_; ++dy)
          for (int dx = -reach_; dx <= reach_; ++dx) {
            const int px = std::clamp(x - place.x + dx, 0, place.width - 1);
            const int py = std::clamp(y - place.y + dy, 0, place.height - 1);
            const Rgb8 c = source.rgb[static_cast<std::size_t>(centre_source(py, h, place.height) * w +
                                                               centre_source(px, w, place.width))];
            red = std::max(red, c.r);
          }
        store_pixel(target.row(y) + static_cast<std::ptrdiff_t>(x) * target.format.bytes_per_pixel(),
                    pixel_value(Rgb8{red, 0, 0}, target.format), target.format.bytes_per_pixel());
      }
  }
  int last_native_width = 0, last_scanlines = 0;

 private:
  int reach_;
};

TEST(PicturePipeline, RedrawsOnlyTheChangedRegionsGrownByTheReachAndEndsAsAWholeDrawWould) {
  const struct {
    const char* name;
    int x0, y0, x1, y1;  // a changed rectangle of the picture, inclusive
  } changes[] = {
      {"one pixel", 5, 7, 5, 7},
      {"a cursor line", 90, 398, 98, 399},
      {"a row across", 0, 100, 719, 100},
      {"the last pixel", 719, 399, 719, 399},
  };
  // The nearest look (reach 0), the fitted look (reach 0, its edge pixels blended) and a spreading one.
  for (const int reach : {0, -1, 3}) {
    for (const Placement& p : kPlacements) {
      // The spreading look is slow: its reach is tried at the smaller sizes.
      if (reach > 0 && p.target_width * p.target_height > 640 * 480) continue;
      for (const auto& change : changes) {
        SCOPED_TRACE(std::string(p.name) + ", " + change.name + ", reach " + std::to_string(reach));
        const auto make_pipeline = [reach] {
          if (reach < 0) return PicturePipeline(std::make_unique<FittedLook>());
          return reach == 0 ? PicturePipeline() : PicturePipeline(std::make_unique<SpreadingLook>(reach));
        };
        IndexedFrame picture = patterned(p.picture_width, p.picture_height, p.colour_count);
        Buffer incremental(p.target_width, p.target_height, p.pitch, kXrgb32);
        PicturePipeline pipeline = make_pipeline();
        pipeline.draw({picture}, incremental.view(), p.place);
        const std::vector<std::uint8_t> before = incremental.bytes;
        for (int y = std::min(change.y0, p.picture_height - 1); y <= std::min(change.y1, p.picture_height - 1); ++y)
          for (int x = std::min(change.x0, p.picture_width - 1); x <= std::min(change.x1, p.picture_width - 1); ++x) {
            std::uint8_t& index = picture.pixels[static_cast<std::size_t>(y * p.picture_width + x)];
            index = static_cast<std::uint8_t>((index + 1) % p.colour_count);
          }
        const std::vector<PixelRect> drawn = pipeline.draw({picture}, incremental.view(), p.place);

        Buffer whole(p.target_width, p.target_height, p.pitch, kXrgb32);
        PicturePipeline fresh = make_pipeline();
        fresh.draw({picture}, whole.view(), p.place);
        EXPECT_EQ(incremental.bytes, whole.bytes);

        // Every pixel that changed lies in a drawn rectangle, and the rectangles are a small part.
        long long area = 0;
        for (const PixelRect& r : drawn) area += static_cast<long long>(r.width) * r.height;
        EXPECT_LE(area * 10, static_cast<long long>(p.target_width) * p.target_height) << drawn.size() << " rectangles";
        for (int y = 0; y < p.target_height; ++y)
          for (int x = 0; x < p.target_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * p.pitch + x) * 4;
            if (std::memcmp(&before[i], &whole.bytes[i], 4) == 0) continue;
            const bool covered = std::any_of(drawn.begin(), drawn.end(), [&](const PixelRect& r) {
              return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            });
            ASSERT_TRUE(covered) << x << "," << y;
          }
      }
    }
  }
}

TEST(PicturePipeline, ALookGetsTheNativePictureItsScanlinesAndTime) {
  auto look = std::make_unique<SpreadingLook>(1);
  SpreadingLook& seen = *look;
  PicturePipeline pipeline(std::move(look));
  const IndexedFrame picture = patterned(320, 200, 256);
  Buffer buffer(1280, 960, 1280, kRgba32);
  pipeline.draw({picture, BiosMode::linear320x200, Nanos(5)}, buffer.view(), {0, 0, 1280, 960});
  EXPECT_EQ(seen.last_native_width, 320);
  EXPECT_EQ(seen.last_scanlines, 400);
  EXPECT_EQ(scanline_count(BiosMode::planar640x480), 480);
  EXPECT_EQ(scanline_count(BiosMode::text80x25), 400);
}

TEST(PicturePipeline, DrawsEverythingAgainWhenColoursPlaceOrSizeChangeOrWhenAsked) {
  const Placement& p = kPlacements[1];
  IndexedFrame picture = patterned(p.picture_width, p.picture_height, p.colour_count);
  const std::vector<PixelRect> everything{{0, 0, p.target_width, p.target_height}};
  Buffer buffer(p.target_width, p.target_height, p.pitch, kXrgb32);
  PicturePipeline pipeline;
  pipeline.draw({picture}, buffer.view(), p.place);
  EXPECT_TRUE(pipeline.draw({picture}, buffer.view(), p.place).empty());          // nothing changed
  EXPECT_EQ(pipeline.draw({picture}, buffer.view(), p.place, true), everything);  // asked: exposed
  picture.palette[3].g ^= 0xFF;
  EXPECT_EQ(pipeline.draw({picture}, buffer.view(), p.place), everything);           // a colour changed
  EXPECT_EQ(pipeline.draw({picture}, buffer.view(), {0, 0, 640, 480}), everything);  // moved
  const IndexedFrame text = patterned(720, 400, 16);
  EXPECT_EQ(pipeline.draw({text}, buffer.view(), {0, 0, 640, 480}), everything);  // another mode
  Buffer other(p.target_width, p.target_height, p.pitch, kRgba32);
  EXPECT_EQ(pipeline.draw({text}, other.view(), {0, 0, 640, 480}), everything);  // another format
  std::fill(buffer.bytes.begin(), buffer.bytes.end(), std::uint8_t{0x11});
  pipeline.draw({text}, buffer.view(), {0, 0, 640, 480}, true);
  EXPECT_EQ(buffer.at(700, 500), 0u);
}

TEST(PicturePipeline, WindowsResizedToAFewPixelsGetBlackAndNothingOutsideTheirSurface) {
  const IndexedFrame picture = patterned(640, 480, 16);
  const struct { int width, height; } sizes[] = {{640, 1}, {640, 2}, {640, 3}, {1, 480}, {3, 2}, {4, 3}, {1, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    // The surface between guard rows: a draw outside it shows as a changed guard pixel.
    constexpr int kGuardRows = 4;
    const int pitch = size.width + 8;
    Buffer memory(pitch, size.height + 2 * kGuardRows, pitch, kXrgb32);
    const OutputImage surface{memory.bytes.data() + kGuardRows * pitch * 4, size.width, size.height, pitch * 4,
                              kXrgb32};
    PicturePipeline pipeline;
    pipeline.draw({picture}, surface, picture_place(size.width, size.height, ScaleRule::integer));
    int outside = 0;
    for (int y = 0; y < memory.height; ++y)
      for (int x = 0; x < pitch; ++x) {
        const bool inside = y >= kGuardRows && y < kGuardRows + size.height && x < size.width;
        if (!inside) outside += memory.at(x, y) != 0xA5A5A5A5u;
      }
    EXPECT_EQ(outside, 0);
  }
}

// A face that copies only the changed rows of each text frame to another thread (some frames held
// twice before being handed on, one never held at all) still shows what a whole drawing shows.
TEST(PicturePipeline, PicturesCopiedRowByRowAcrossThreadsShowWhatWholeDrawingsShow) {
  Vga vga;
  vga.set_mode(BiosMode::text80x25);
  Monitor monitor;
  TrackedPicture pending, shown;
  PicturePipeline pipeline;
  Buffer incremental(1280, 960, 1280, kXrgb32);
  const Nanos period = refresh_period(BiosMode::text80x25);
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    vga.cell(step % 25, (step * 7) % 80) = TextCell{static_cast<std::uint8_t>('A' + step), 0x1e};
    if (step % 5 == 3) vga.set_cursor(CursorPosition{step % 25, step % 80});
    const FinishedFrame& frame = monitor.refresh(vga, step * 8 * period);
    if (step % 9 == 4) {
      frame.picture();  // drawn for another reader alone
      continue;
    }
    pending.hold(frame);
    if (step % 3 == 1) continue;  // the window took no picture this time
    shown.take(pending);
    pipeline.draw(shown.frame(), incremental.view(), {0, 0, 1280, 960});
    Buffer whole(1280, 960, 1280, kXrgb32);
    PicturePipeline().draw({frame.picture()}, whole.view(), {0, 0, 1280, 960});
    ASSERT_EQ(incremental.bytes, whole.bytes);
  }
}

// A face that goes on blinking a still text screen by itself shows at every later time what the
// monitor shows then (drawing only what changed), and a frame it takes after blinking is whole.
TEST(PicturePipeline, AStillTextScreenBlinkedByTheFaceShowsWhatTheMonitorShows) {
  Vga vga;
  vga.set_mode(BiosMode::text80x25);
  vga.cell(2, 10) = TextCell{'B', 0x9e};  // a blinking character
  vga.cell(3, 4) = TextCell{'C', 0x1e};
  vga.set_cursor(CursorPosition{3, 5});
  Monitor monitor, reference;
  TrackedPicture pending, shown;
  PicturePipeline pipeline;
  Buffer incremental(1280, 960, 1280, kXrgb32);
  const Nanos period = refresh_period(BiosMode::text80x25);
  const auto expect_shown_as_monitor_at = [&](Nanos at) {
    const FinishedFrame& truth = reference.refresh(vga, at);
    ASSERT_EQ(shown.picture().pixels, truth.picture().pixels);
    pipeline.draw(shown.frame(), incremental.view(), {0, 0, 1280, 960});
    Buffer whole(1280, 960, 1280, kXrgb32);
    PicturePipeline().draw({truth.picture()}, whole.view(), {0, 0, 1280, 960});
    ASSERT_EQ(incremental.bytes, whole.bytes);
  };
  const Nanos start = 5 * period + period / 3;
  pending.hold(monitor.refresh(vga, start));
  shown.take(pending);
  expect_shown_as_monitor_at(start);
  Nanos at = start;
  int redrawn = 0;
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    const Nanos next = shown.next_blink_change();
    EXPECT_EQ(next, next_blink_change_after(at, BiosMode::text80x25));
    at = step % 3 == 2 ? next + period * 3 : next;  // late wake-ups too
    redrawn += shown.show_blinks_at(at);
    expect_shown_as_monitor_at(at);
  }
  EXPECT_EQ(redrawn, 12) << "every step changes the cursor, the character, or both";
  for (const int steps : {3, 40, 41}) {  // many blink changes at once (a window shown again), odd and even
    SCOPED_TRACE(steps);
    at += steps * 8 * period;
    shown.show_blinks_at(at);
    expect_shown_as_monitor_at(at);
  }
  // A new frame that changes another row: the rows the face blinked come across too.
  vga.cell(0, 0) = TextCell{'A', 0x07};
  at += period;
  pending.hold(monitor.refresh(vga, at));
  shown.take(pending);
  expect_shown_as_monitor_at(at);
  // Nothing blinks: a hidden cursor and no blinking character, or a graphics mode.
  vga.cell(2, 10) = TextCell{'B', 0x1e};
  vga.set_cursor_shape(CursorShape{0x20, 0});
  at += period;
  pending.hold(monitor.refresh(vga, at));
  shown.take(pending);
  EXPECT_EQ(shown.next_blink_change(), Nanos::max());
  vga.set_mode(BiosMode::linear320x200);
  pending.hold(monitor.refresh(vga, at + period));
  shown.take(pending);
  EXPECT_EQ(shown.next_blink_change(), Nanos::max());
  EXPECT_FALSE(shown.show_blinks_at(at + 100 * period));
}

}  // namespace
}  // namespace outro
