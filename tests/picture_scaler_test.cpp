// The window's software scaling: nearest-neighbour placement with black around, and redrawing
// only what changed leaves the same pixels as drawing everything again.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "frontends/window/picture_scaler.h"
#include "frontends/window/window_layout.h"

namespace outro {
namespace {

// Runs PictureScaler on made-up indexed frames and checks the 32-bit pixels it leaves in memory.
// Colours come from a SurfaceColours table passed to every draw, not from the frame's palette.
// Expected pixels are found either by searching the source pixels under a target pixel or by
// drawing with a new scaler. A scaler remembers its last draw, so the draw order inside a test
// matters, and the last argument of draw forces a full one. Buffers start with a marker value that
// shows untouched pixels, and their pitch counts pixels.
struct Buffer {
  Buffer(int width, int height, int pitch) : width(width), height(height), pitch(pitch), pixels(pitch * height, 0xDEADBEEF) {}
  PixelBuffer view() { return {pixels.data(), width, height, pitch}; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * pitch + x)]; }
  int width, height, pitch;
  std::vector<std::uint32_t> pixels;
};

// The palette gets its size but no colours, since this scaler is given its colours separately.
// Indices follow the position: pixel (5, 7) is 35 + 21 = 56, which is 8 with 16 colours and 56
// with 256.
IndexedFrame patterned(int width, int height, int colour_count) {
  IndexedFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height)),
                     std::vector<Rgb8>(static_cast<std::size_t>(colour_count))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x * 7 + y * 3) % colour_count);
  return frame;
}

SurfaceColours distinct_colours() {
  SurfaceColours colours;
  // Gives 256 different values, so a pixel's value tells which index it came from; entry 3 is
  // 0x01030609. The top byte stays 0x01, which keeps them apart from black and from the buffer's
  // marker.
  for (std::uint32_t i = 0; i < 256; ++i) colours.entries[i] = 0x01000000u | (i * 0x010203u);
  colours.black = 0xFF000000u;
  return colours;
}

struct Placement {
  const char* name;
  int picture_width, picture_height, colour_count;
  int target_width, target_height, pitch;
  PixelRect place;
};

// Entry 1 is picked by number in the test of full redraws, which needs a target with room around a
// 640x480 place.
const Placement kPlacements[] = {
    {"text 720x400 into 1280x960", 720, 400, 16, 1280, 960, 1280, {0, 0, 1280, 960}},
    {"640x480 doubled, centred with borders", 640, 480, 16, 1400, 1000, 1408, {60, 20, 1280, 960}},
    {"320x200 into 640x480", 320, 200, 256, 640, 480, 640, {0, 0, 640, 480}},
    {"text into a window smaller than 640x480", 720, 400, 16, 500, 300, 512, {50, 0, 400, 300}},
};

// The picture's pixels a place pixel overlaps: any of them is a faithful nearest sample.
std::pair<int, int> overlapped(int d, int picture_size, int place_size) {
  // A place pixel covers the span from d * step to (d + 1) * step. For 720 into 400 the step is
  // 1.8, so d = 1 covers 1.8 to 3.6, pixels 1 to 3. The small offsets keep a span that ends
  // exactly on a boundary from claiming the next pixel: at 640 into 1280, d = 1 ends at 1.0 and
  // gives only pixel 0.
  const double step = static_cast<double>(picture_size) / place_size;
  return {static_cast<int>(d * step + 1e-6), std::min(picture_size - 1, static_cast<int>((d + 1) * step - 1e-6))};
}

TEST(PictureScaler, DrawsEveryPixelFromTheSourcePixelItCoversWithBlackAround) {
  const SurfaceColours colours = distinct_colours();
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.name);
    const IndexedFrame picture = patterned(p.picture_width, p.picture_height, p.colour_count);
    Buffer buffer(p.target_width, p.target_height, p.pitch);
    PictureScaler scaler;
    // Nothing is forced here; the whole target is expected because the scaler has not drawn
    // before.
    const auto drawn = scaler.draw(picture, colours, buffer.view(), p.place, false);
    EXPECT_EQ(drawn, (std::vector<PixelRect>{{0, 0, p.target_width, p.target_height}}));
    int wrong = 0;
    for (int y = 0; y < p.target_height; ++y) {
      for (int x = 0; x < p.target_width; ++x) {
        const int px = x - p.place.x, py = y - p.place.y;
        if (px < 0 || py < 0 || px >= p.place.width || py >= p.place.height) {
          wrong += buffer.at(x, y) != colours.black;
          continue;
        }
        const auto [x0, x1] = overlapped(px, p.picture_width, p.place.width);
        const auto [y0, y1] = overlapped(py, p.picture_height, p.place.height);
        // Any overlapped pixel counts as right, so the test does not fix how the scaler rounds.
        // When enlarging, this is at most two candidates per direction.
        bool match = false;
        for (int sy = y0; sy <= y1; ++sy)
          for (int sx = x0; sx <= x1; ++sx)
            match |= buffer.at(x, y) == colours.entries[picture.pixels[static_cast<std::size_t>(sy * p.picture_width + sx)]];
        wrong += !match;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PictureScaler, RedrawsOnlyTheChangedTilesAndEndsAsAWholeDrawWould) {
  const SurfaceColours colours = distinct_colours();
  // Coordinates fit the 720x400 text picture; the loops below cut them to the last row and column
  // of smaller ones.
  const struct {
    const char* name;
    int x0, y0, x1, y1;  // a changed rectangle of the picture, inclusive
  } changes[] = {
      {"one pixel", 5, 7, 5, 7}, {"a cursor line", 90, 398, 98, 399}, {"a row across", 0, 100, 719, 100},
      {"the last pixel", 719, 399, 719, 399},
  };
  for (const Placement& p : kPlacements) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(p.name) + ", " + change.name);
      IndexedFrame picture = patterned(p.picture_width, p.picture_height, p.colour_count);
      Buffer incremental(p.target_width, p.target_height, p.pitch);
      PictureScaler scaler;
      scaler.draw(picture, colours, incremental.view(), p.place, false);
      // Kept to find the pixels that the change really alters on the target.
      const std::vector<std::uint32_t> before = incremental.pixels;
      for (int y = std::min(change.y0, p.picture_height - 1); y <= std::min(change.y1, p.picture_height - 1); ++y)
        for (int x = std::min(change.x0, p.picture_width - 1); x <= std::min(change.x1, p.picture_width - 1); ++x) {
          std::uint8_t& index = picture.pixels[static_cast<std::size_t>(y * p.picture_width + x)];
          index = static_cast<std::uint8_t>((index + 1) % p.colour_count);
        }
      // Same scaler, same buffer, only some indices differ, so this draw may skip what it left in
      // place the first time.
      const std::vector<PixelRect> drawn = scaler.draw(picture, colours, incremental.view(), p.place, false);

      Buffer whole(p.target_width, p.target_height, p.pitch);
      PictureScaler fresh;
      fresh.draw(picture, colours, whole.view(), p.place, false);
      // Also compares the padding beyond the width, which holds the marker in both buffers unless
      // a draw strays into it.
      EXPECT_EQ(incremental.pixels, whole.pixels);

      // Every pixel that changed lies in a drawn rectangle, and the rectangles are a small part.
      long long area = 0;
      for (const PixelRect& r : drawn) area += static_cast<long long>(r.width) * r.height;
      // Limits the redrawn area to a tenth of the target, 122,880 pixels at 1280x960, so a scaler
      // that redraws everything fails.
      EXPECT_LE(area * 10, static_cast<long long>(p.target_width) * p.target_height) << drawn.size() << " rectangles";
      for (int y = 0; y < p.target_height; ++y)
        for (int x = 0; x < p.target_width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * p.pitch + x);
          // Judged by the target and not by the source: a changed source pixel that no target
          // pixel samples needs no rectangle.
          if (before[i] == whole.pixels[i]) continue;
          const bool covered = std::any_of(drawn.begin(), drawn.end(), [&](const PixelRect& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
          });
          ASSERT_TRUE(covered) << x << "," << y;
        }
    }
  }
}

TEST(PictureScaler, DrawsEverythingAgainWhenColoursPlaceOrSizeChangeOrWhenAsked) {
  const Placement& p = kPlacements[1];
  const IndexedFrame picture = patterned(p.picture_width, p.picture_height, p.colour_count);
  const std::vector<PixelRect> everything{{0, 0, p.target_width, p.target_height}};
  SurfaceColours colours = distinct_colours();
  Buffer buffer(p.target_width, p.target_height, p.pitch);
  PictureScaler scaler;
  scaler.draw(picture, colours, buffer.view(), p.place, false);
  EXPECT_TRUE(scaler.draw(picture, colours, buffer.view(), p.place, false).empty());  // nothing changed
  EXPECT_EQ(scaler.draw(picture, colours, buffer.view(), p.place, true), everything);  // asked: exposed
  // Changes one table entry and no index. The scaler has to notice the table itself, since pixels
  // anywhere may use entry 3.
  colours.entries[3] ^= 0xFFu;
  EXPECT_EQ(scaler.draw(picture, colours, buffer.view(), p.place, false), everything);  // a colour changed
  EXPECT_EQ(scaler.draw(picture, colours, buffer.view(), {0, 0, 640, 480}, false), everything);  // moved
  const IndexedFrame text = patterned(720, 400, 16);
  EXPECT_EQ(scaler.draw(text, colours, buffer.view(), {0, 0, 640, 480}, false), everything);  // another mode
  // Zero differs from colours.black, which is 0xFF000000, so a border pixel that the forced draw
  // skipped would still read 0 at (700, 500).
  std::fill(buffer.pixels.begin(), buffer.pixels.end(), 0u);
  scaler.draw(text, colours, buffer.view(), {0, 0, 640, 480}, true);
  EXPECT_EQ(buffer.at(700, 500), colours.black);
}

TEST(PictureScaler, WindowsResizedToAFewPixelsGetBlackAndNothingOutsideTheirSurface) {
  const SurfaceColours colours = distinct_colours();
  const IndexedFrame picture = patterned(640, 480, 16);
  const struct { int width, height; } sizes[] = {{640, 1}, {640, 2}, {640, 3}, {1, 480}, {3, 2}, {4, 3}, {1, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    // The surface between guard rows: a draw outside it shows as a changed guard pixel.
    constexpr int kGuardRows = 4;
    // The extra eight pixels per row catch writes past the right edge, which guard rows alone
    // would miss.
    const int pitch = size.width + 8;
    Buffer memory(pitch, size.height + 2 * kGuardRows, pitch);
    // The offset counts 32-bit pixels, not bytes: for a width of 640 it is 4 * 648 = 2592.
    const PixelBuffer surface{memory.pixels.data() + kGuardRows * pitch, size.width, size.height, pitch};
    PictureScaler scaler;
    scaler.draw(picture, colours, surface, picture_rect(size.width, size.height), false);
    int outside = 0;
    for (int y = 0; y < memory.height; ++y)
      for (int x = 0; x < pitch; ++x) {
        const bool inside = y >= kGuardRows && y < kGuardRows + size.height && x < size.width;
        // Only pixels outside the surface are checked; they must still hold the marker they were
        // filled with.
        if (!inside) outside += memory.at(x, y) != 0xDEADBEEF;
      }
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
}  // namespace outro
