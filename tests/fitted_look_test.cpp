// The fitted look: every output pixel the area mean of the native pixels it covers (against the
// overlaps worked out here), the nearest look's bytes at whole multiples, every native pixel of the
// same width and light but for one blended pixel at each edge, and its exact division.
#include "pipeline/fitted_look.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "pipeline/nearest_look.h"
#include "pipeline/picture_pipeline.h"
#include "reference_pictures.h"

namespace outro {
namespace {

constexpr PixelFormat kXrgb32{PixelLayout::packed32, 16, 8, 0, 0xFF000000u};

IndexedFrame noisy(int width, int height, int colours, unsigned seed) {
  std::mt19937 random(seed);
  IndexedFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height), {}};
  for (int c = 0; c < colours; ++c)
    frame.palette.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                             static_cast<std::uint8_t>(random())});
  for (std::uint8_t& pixel : frame.pixels) pixel = static_cast<std::uint8_t>(random() % colours);
  return frame;
}

// Draws `frame` filling the whole of a width x height image of `format` with `look`.
std::vector<std::uint8_t> drawn(const IndexedFrame& frame, int width, int height, PixelFormat format,
                                std::unique_ptr<PictureLook> look) {
  PictureImage image(format, std::move(look));
  image.update({frame}, width, height);
  return {image.pixels().begin(), image.pixels().end()};
}

// 0xRRGGBB of pixel i of an image of `format`.
std::uint32_t rgb_at(const std::vector<std::uint8_t>& bytes, std::size_t i, PixelFormat format) {
  if (format.layout == PixelLayout::rgb24)
    return std::uint32_t{bytes[3 * i]} << 16 | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  std::uint32_t word = 0;
  std::memcpy(&word, &bytes[4 * i], 4);
  EXPECT_EQ(word & ~(0xFFu << format.red_shift | 0xFFu << format.green_shift | 0xFFu << format.blue_shift),
            format.fill);
  return (word >> format.red_shift & 0xFF) << 16 | (word >> format.green_shift & 0xFF) << 8 |
         (word >> format.blue_shift & 0xFF);
}

TEST(FittedLook, EveryPixelIsTheAreaMeanOfTheNativePixelsItCoversInEveryFormat) {
  const struct {
    int native_width, native_height, colours, width, height;
  } cases[] = {
      {720, 400, 16, 1024, 768},    // text on a laptop's screen
      {320, 200, 256, 1440, 1080},  // 320x200 on full HD
      {640, 480, 16, 1000, 750},    // a window of no whole multiple
      {720, 400, 16, 640, 480},     // text made smaller: up to three native columns a pixel
      {320, 200, 256, 97, 61},      // much smaller, sizes with no common divisor
      {640, 480, 16, 1366, 767},    // not 4:3
  };
  for (const auto& c : cases) {
    const IndexedFrame frame = noisy(c.native_width, c.native_height, c.colours, 5);
    for (const PixelFormat format : {kRgb24, kRgba32, kXrgb32}) {
      SCOPED_TRACE(std::to_string(c.native_width) + " into " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + ", " + std::to_string(format.bytes_per_pixel()) + " bytes");
      const std::vector<std::uint8_t> image = drawn(frame, c.width, c.height, format, std::make_unique<FittedLook>());
      std::string mismatch;
      EXPECT_TRUE(testing::shows_area_means(
          [&](int x, int y) {
            const std::uint32_t rgb = rgb_at(image, static_cast<std::size_t>(y) * c.width + x, format);
            return rgb;
          },
          c.width, c.height, frame, 0, 0, c.width, c.height, &mismatch))
          << mismatch;
    }
  }
}

TEST(FittedLook, AtWholeMultiplesItIsTheNearestLooksPictureByteForByte) {
  const struct {
    int native_width, native_height, colours, width, height;
  } cases[] = {{640, 480, 16, 1280, 960},
               {640, 480, 16, 640, 480},
               {320, 200, 256, 1280, 800},
               {720, 400, 16, 1440, 800},
               {320, 200, 256, 960, 1000}};
  for (const auto& c : cases) {
    const IndexedFrame frame = noisy(c.native_width, c.native_height, c.colours, 9);
    ASSERT_TRUE(FittedLook::by_whole_multiples(c.native_width, c.native_height, {0, 0, c.width, c.height}));
    for (const PixelFormat format : {kIndexed8, kRgb24, kRgba32, kXrgb32}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                   std::to_string(format.bytes_per_pixel()) + " bytes");
      EXPECT_EQ(drawn(frame, c.width, c.height, format, std::make_unique<FittedLook>()),
                drawn(frame, c.width, c.height, format, std::make_unique<NearestLook>()));
    }
  }
  EXPECT_FALSE(FittedLook::by_whole_multiples(720, 400, {0, 0, 1280, 960}));
  EXPECT_FALSE(FittedLook::by_whole_multiples(320, 200, {0, 0, 1280, 960}));
}

// A lone white native pixel every third one, black between: its light in the output, its pure
// pixels and its blended ones, along one axis.
struct Stripe {
  int light = 0;    // the sum of the output values it lit
  int pure = 0;     // output pixels wholly white
  int blended = 0;  // output pixels partly lit
  bool outside = false;
};

TEST(FittedLook, EveryNativePixelKeepsItsWidthAndLightButForOneBlendedPixelAtEachEdge) {
  // The sizes people's screens give, for each mode: columns and rows alike.
  for (const int native : {720, 640, 400, 320, 200, 480}) {
    for (const int place : {768, 1024, 1080, 1440, 750, 1000, 960, 1280, 1200, 1600}) {
      if (place < native) continue;
      SCOPED_TRACE(std::to_string(native) + " into " + std::to_string(place));
      IndexedFrame frame{
          native, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(native)), {{0, 0, 0}, {255, 255, 255}}};
      for (int x = 0; x < native; x += 3) frame.pixels[static_cast<std::size_t>(x)] = 1;
      const std::vector<std::uint8_t> row = drawn(frame, place, 1, kRgb24, std::make_unique<FittedLook>());
      std::vector<Stripe> stripes(static_cast<std::size_t>(native));
      for (int out = 0; out < place; ++out) {
        const int value = row[3 * static_cast<std::size_t>(out)];
        if (value == 0) continue;
        // Enlarged, an output pixel covers at most two native pixels, and only one of them white.
        const int first = static_cast<int>(std::int64_t{out} * native / place);
        const int lit = frame.pixels[static_cast<std::size_t>(first)] == 1 ? first : first + 1;
        Stripe& stripe = stripes[static_cast<std::size_t>(lit)];
        stripe.light += value;
        (value == 255 ? stripe.pure : stripe.blended) += 1;
        stripe.outside |= lit >= native || frame.pixels[static_cast<std::size_t>(lit)] != 1;
      }
      const double width = static_cast<double>(place) / native;
      int least_pure = place, most_pure = 0;
      for (int x = 0; x < native; x += 3) {
        const Stripe& s = stripes[static_cast<std::size_t>(x)];
        ASSERT_FALSE(s.outside);
        EXPECT_NEAR(s.light, 255 * width, 1.0) << "native pixel " << x;  // each edge rounded by half a step
        EXPECT_LE(s.blended, 2) << "native pixel " << x;
        least_pure = std::min(least_pure, s.pure);
        most_pure = std::max(most_pure, s.pure);
      }
      EXPECT_LE(most_pure - least_pure, 1);
      // Along rows the same tables: the picture turned on its side gives the same values.
      IndexedFrame column{1, native, frame.pixels, frame.palette};
      const std::vector<std::uint8_t> turned = drawn(column, 1, place, kRgb24, std::make_unique<FittedLook>());
      EXPECT_EQ(turned, row);
    }
  }
}

TEST(FittedLook, TheRoundedDivisionIsExactForEveryDividendItTakes) {
  constexpr std::uint32_t kLargest = (1u << RoundedDivision::kDividendBits) - 1;
  for (const std::uint32_t divisor : {1u, 2u, 3u, 9u, 400u, 720u, 641u, 2880u, 345600u, 288000u, 524287u}) {
    SCOPED_TRACE(divisor);
    const RoundedDivision divide(divisor);
    std::mt19937 random(divisor);
    for (int i = 0; i < 200000; ++i) {
      // Around multiples of the divisor and of half of it, where rounding turns, and anywhere.
      const std::uint32_t near = divisor * (random() % (kLargest / divisor)) + divisor / 2;
      for (const std::uint32_t n : {near - 1, near, near + 1, static_cast<std::uint32_t>(random() % (kLargest / 2))}) {
        if (n + divisor / 2 > kLargest) continue;
        ASSERT_EQ(divide(n), (n + divisor / 2) / divisor) << n;
      }
    }
  }
}

}  // namespace
}  // namespace outro
