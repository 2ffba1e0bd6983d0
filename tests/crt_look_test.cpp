// The monitor look: small pictures against the beam model computed here, its properties over many
// sizes, the afterglow on a fake clock, and the power-off finale through it.
#include "pipeline/crt_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "pipeline/crt_afterglow.h"
#include "pipeline/crt_beam.h"
#include "pipeline/picture_pipeline.h"
#include "show_fixture.h"

namespace outro {
namespace {

using namespace std::chrono_literals;

// A native test picture in sRGB.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb8> rgb;
  Rgb8& at(int x, int y) { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

Picture picture_of(int width, int height, const std::function<Rgb8(int, int)>& colour) {
  Picture p{width, height, std::vector<Rgb8>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.at(x, y) = colour(x, y);
  }
  return p;
}

Rgb8 grey(int v) {
  return Rgb8{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
}

// The look's output as R, G, B bytes.
struct Output {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  int at(int x, int y, int c = 0) const { return rgb[3 * (static_cast<std::size_t>(y) * width + x) + c]; }
};

Output draw_whole(CrtLook& look, int width, int height) {
  Output out{width, height, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(width) * height)};
  const PixelRect place{0, 0, width, height};
  look.draw_picture(place, place, OutputImage{out.rgb.data(), width, height, 3 * width, kRgb24});
  return out;
}

Output look_at(const Picture& p, int scanlines, int width, int height, Nanos at = 0ns) {
  CrtLook look;
  look.take_picture(p.rgb, p.width, p.height, scanlines, at);
  return draw_whole(look, width, height);
}

// The beam model in double precision, integrated numerically (Simpson's rule on each smooth piece
// of the profiles): each scanline's glow and core over each output row, blended as the look's
// header describes, and the columns' softened boxes by the midpoint rule.
class BeamModel {
 public:
  BeamModel(const Picture& p, int scanlines, int width, int height) : p_(p), scanlines_(scanlines), width_(width) {
    r_ = static_cast<double>(height) / scanlines;
    shift_ = std::lround(r_) % 2 == 0 ? 0.5 : 0.0;
    h_ = std::max(0.0, 0.5 - 1 / r_);
    spread_ = std::min(0.5, std::max(0.0, 1 - static_cast<double>(p.width) / width));
    for (int x = 0; x < width; ++x) {
      for (int j = 0; j < p.width; ++j) columns_.push_back(column_share(x, j));
    }
    std::vector<double> glow, core;
    double most_core = 0;
    for (int y = 0; y < height; ++y) {
      double core_sum = 0;
      for (int line = 0; line < scanlines; ++line) {
        const double top = (y + shift_) / r_ - 0.5 - line, bottom = (y + 1 + shift_) / r_ - 0.5 - line;
        glow.push_back(r_ * glow_over(top, bottom));
        core.push_back(r_ * core_over(top, bottom));
        core_sum += core.back();
      }
      most_core = std::max(most_core, core_sum);
    }
    const double strength = r_ >= 2 ? 1 : r_ <= 1.5 ? 0 : std::pow((r_ - 1.5) / 0.5, 4);
    const double above = most_core - 1;
    const double faint = strength * (above > 0 ? std::min(0.6, 1 / above) : 0.6);
    const double white = strength * (above > 0 ? std::min(1.0, (1 / 0.92 - 1) / above) : 1.0);
    const double gain = 1 / (1 + white * std::max(above, 0.0));
    for (std::size_t i = 0; i < glow.size(); ++i) {
      dark_.push_back((1 - faint) * glow[i] + faint * core[i]);
      bright_.push_back(std::max(gain * ((1 - white) * glow[i] + white * core[i]), dark_.back() / 2));
    }
  }

  // The output value of channel c at (x, y), 0..255 unrounded, from its linear light.
  double linear(int x, int y, int c) const {
    double sum = 0;
    for (int line = 0; line < scanlines_; ++line) {
      const int row = line * p_.height / scanlines_;
      double e = 0;
      for (int j = 0; j < p_.width; ++j) {
        const Rgb8 colour = p_.rgb[static_cast<std::size_t>(row) * p_.width + j];
        const std::uint8_t v = c == 0 ? colour.r : c == 1 ? colour.g : colour.b;
        if (v != 0) e += std::pow(v / 255.0, 2.2) * columns_[static_cast<std::size_t>(x) * p_.width + j];
      }
      const double dark = dark_[static_cast<std::size_t>(y) * scanlines_ + line];
      const double bright = bright_[static_cast<std::size_t>(y) * scanlines_ + line];
      sum += dark * e + (bright - dark) * e * e;
    }
    return sum;
  }
  double value(int x, int y, int c) const { return 255 * std::pow(std::clamp(linear(x, y, c), 0.0, 1.0), 1 / 2.2); }

 private:
  static double simpson(const std::function<double(double)>& f, double a, double b) {
    if (b <= a) return 0;
    constexpr int kParts = 200;
    const double step = (b - a) / kParts;
    double sum = f(a) + f(b);
    for (int k = 1; k < kParts; ++k) sum += (k % 2 == 1 ? 4 : 2) * f(a + k * step);
    return sum * step / 3;
  }
  // The glow (1 on |u| <= 1/4, a smoothstep down to 0 at 3/4) over [a, b], piece by piece.
  static double glow_over(double a, double b) {
    const auto glow = [](double u) {
      const double v = std::abs(u);
      if (v <= 0.25) return 1.0;
      const double t = std::clamp((0.75 - v) / 0.5, 0.0, 1.0);
      return t * t * (3 - 2 * t);
    };
    double sum = 0;
    for (const auto& [from, to] : {std::pair{-0.75, -0.25}, {-0.25, 0.25}, {0.25, 0.75}}) {
      sum += simpson(glow, std::max(a, from), std::min(b, to));
    }
    return sum;
  }
  // The core (a biweight bump of half-width h and unit area, a unit step at 0 for h = 0) over [a, b].
  double core_over(double a, double b) const {
    if (h_ == 0) return a < 0 && b >= 0 ? 1 : 0;
    const double h = h_;
    return simpson([h](double u) { return 15.0 / 16 / h * std::pow(1 - u * u / (h * h), 2); }, std::max(a, -h),
                   std::min(b, h));
  }
  // The mean over output column x of native column j's softened box, by the midpoint rule.
  double column_share(int x, int j) const {
    constexpr int kSamples = 2000;
    const double left = static_cast<double>(x) * p_.width / width_, w = static_cast<double>(p_.width) / width_;
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
      const double u = left + (i + 0.5) * w / kSamples;
      if (spread_ == 0) {
        sum += (u >= j && u < j + 1) ? 1 : 0;
      } else {
        const double overlap = std::min(u + spread_ / 2, j + 1.0) - std::max(u - spread_ / 2, static_cast<double>(j));
        sum += std::max(0.0, overlap) / spread_;
      }
    }
    return sum / kSamples;
  }

  const Picture& p_;
  int scanlines_, width_;
  double r_, shift_, h_, spread_;
  std::vector<double> columns_;        // per output column and native column
  std::vector<double> dark_, bright_;  // per output row and scanline
};

// --- Small pictures against the model -------------------------------------------------------------

struct GoldenCase {
  const char* name;
  std::function<Rgb8(int, int)> colour;
};

const std::vector<GoldenCase>& golden_pictures() {
  static const std::vector<GoldenCase> cases = {
      {"single white pixel", [](int x, int y) { return grey(x == 3 && y == 2 ? 255 : 0); }},
      {"white row", [](int, int y) { return grey(y == 2 ? 255 : 0); }},
      {"50% grey", [](int, int) { return grey(128); }},
      {"checker", [](int x, int y) { return grey((x + y) % 2 == 0 ? 255 : 0); }},
      {"colour bars",
       [](int x, int) {
         return Rgb8{static_cast<std::uint8_t>(x * 36), 170, static_cast<std::uint8_t>(255 - x * 30)};
       }},
  };
  return cases;
}

TEST(CrtLook, SmallPicturesMatchTheBeamModel) {
  for (const GoldenCase& g : golden_pictures()) {
    const Picture p = picture_of(8, 6, g.colour);
    for (const int scanlines : {6, 12}) {
      for (const auto& [width, height] : {std::pair{32, 24}, {40, 30}, {29, 21}, {16, 12}}) {
        SCOPED_TRACE(::testing::Message() << g.name << ", " << scanlines << " lines at " << width << "x" << height);
        const Output out = look_at(p, scanlines, width, height);
        const BeamModel model(p, scanlines, width, height);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
              const double expected = model.value(x, y, c);
              // Near black one step of the fixed-point light is several 8-bit steps.
              const double tolerance = expected < 8 ? 4 : 1.5;
              ASSERT_NEAR(out.at(x, y, c), expected, tolerance) << "at " << x << "," << y << " channel " << c;
            }
          }
        }
      }
    }
  }
}

// --- Properties over many sizes ---------------------------------------------------------------

struct SizeCase {
  int native_width, native_height, scanlines, width, height;
};

// The modes' own sizes and small pictures, each at whole, fractional and small output sizes (the
// fitted 4:3 boxes of 1366x768 and 1920x1080 screens among them).
const std::vector<SizeCase>& size_cases() {
  static const std::vector<SizeCase> cases = {
      {720, 400, 400, 1280, 960}, {640, 480, 480, 960, 720},   {640, 480, 480, 1600, 1200}, {320, 200, 400, 1280, 960},
      {320, 200, 400, 640, 480},  {320, 200, 400, 2048, 1536}, {720, 400, 400, 1024, 768},  {640, 480, 480, 1440, 1080},
      {40, 25, 50, 160, 120},     {40, 25, 50, 100, 75},       {40, 25, 50, 133, 100},      {48, 30, 30, 200, 150},
      {48, 30, 30, 64, 48},       {48, 30, 30, 29, 21},
  };
  return cases;
}

double linear_of(int v) { return std::pow(v / 255.0, 2.2); }

// The mean linear light of channel 0 over the output's inside (two scanlines and two native
// columns in from each edge, where the beam and the columns' softening lose light to outside).
double inside_mean(const Output& out, const SizeCase& c) {
  const int margin_y = static_cast<int>(std::ceil(2.0 * c.height / c.scanlines));
  const int margin_x = static_cast<int>(std::ceil(2.0 * c.width / c.native_width));
  double sum = 0;
  int n = 0;
  for (int y = margin_y; y < c.height - margin_y; ++y) {
    for (int x = margin_x; x < c.width - margin_x; ++x, ++n) sum += linear_of(out.at(x, y));
  }
  return sum / n;
}

Output flat_field(const SizeCase& c, int v) {
  return look_at(picture_of(c.native_width, c.native_height, [&](int, int) { return grey(v); }), c.scanlines, c.width,
                 c.height);
}

TEST(CrtLook, FlatFieldsKeepTheirLightWithinTenPercent) {
  for (const SizeCase& c : size_cases()) {
    for (const int v : {16, 64, 128, 200, 255}) {
      SCOPED_TRACE(::testing::Message() << c.native_width << "x" << c.native_height << " at " << c.width << "x"
                                        << c.height << ", grey " << v);
      EXPECT_NEAR(inside_mean(flat_field(c, v), c) / linear_of(v), 1.0, 0.10);
    }
  }
}

TEST(CrtLook, BlackStaysBlackBeyondTheGlowAndWhiteLinesKeepTheirCentre) {
  for (const SizeCase& c : size_cases()) {
    SCOPED_TRACE(::testing::Message() << c.native_width << "x" << c.native_height << " at " << c.width << "x"
                                      << c.height);
    const int line = c.native_height / 2, column = c.native_width / 2;
    // A white row and a white column crossing: their light reaches only as far as reach_of says.
    const Picture p = picture_of(c.native_width, c.native_height,
                                 [&](int x, int y) { return grey(y == line || x == column ? 255 : 0); });
    CrtLook look;
    look.take_picture(p.rgb, p.width, p.height, c.scanlines, 0ns);
    const Output out = draw_whole(look, c.width, c.height);
    const PixelRect row_reach = look.reach_of({0, line, c.native_width, 1}, c.width, c.height);
    const PixelRect column_reach = look.reach_of({column, 0, 1, c.native_height}, c.width, c.height);
    auto inside = [](const PixelRect& r, int x, int y) {
      return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (!inside(row_reach, x, y) && !inside(column_reach, x, y)) {
          ASSERT_LE(out.at(x, y), 2) << x << "," << y;
        }
      }
    }
    // The brightest output row of the white row, away from the column, where a row shows no more
    // than one line.
    if (c.height >= c.scanlines) {
      const int x = c.width / 4;
      int brightest = 0;
      for (int y = row_reach.y; y < row_reach.y + row_reach.height; ++y) brightest = std::max(brightest, out.at(x, y));
      EXPECT_GE(brightest, 245);
    }
    // An all-black picture is all black.
    const Output black = flat_field(c, 0);
    EXPECT_TRUE(std::all_of(black.rgb.begin(), black.rgb.end(), [](std::uint8_t v) { return v == 0; }));
  }
}

TEST(CrtLook, MirroredPicturesGiveMirroredLight) {
  for (const SizeCase& c : size_cases()) {
    if (c.native_width > 64) continue;  // the small pictures, whose sizes do not divide evenly
    SCOPED_TRACE(::testing::Message() << c.native_width << "x" << c.native_height << " at " << c.width << "x"
                                      << c.height);
    // A picture symmetric about both axes: a ring of colours around a bright centre.
    const Picture p = picture_of(c.native_width, c.native_height, [&](int x, int y) {
      const int dx = std::min(x, c.native_width - 1 - x), dy = std::min(y, c.native_height - 1 - y);
      return Rgb8{static_cast<std::uint8_t>((dx * 37 + dy * 11) % 256), static_cast<std::uint8_t>((dx * dy * 5) % 256),
                  static_cast<std::uint8_t>(255 - (dx + dy) * 9 % 256)};
    });
    const Output out = look_at(p, c.scanlines, c.width, c.height);
    // Up and down mirror only where the scanlines sit on the sharp picture's rows; at an even
    // whole number of rows a line they sit half a row higher.
    const bool up_and_down = std::lround(static_cast<double>(c.height) / c.scanlines) % 2 == 1;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          // Within one step, or both black (at most 2: one step of the fixed-point light there).
          const int v = out.at(x, y, ch);
          const int across = out.at(c.width - 1 - x, y, ch), down = out.at(x, c.height - 1 - y, ch);
          ASSERT_TRUE(std::abs(v - across) <= 1 || std::max(v, across) <= 2)
              << x << "," << y << ": " << v << " " << across;
          if (up_and_down) {
            ASSERT_TRUE(std::abs(v - down) <= 1 || std::max(v, down) <= 2) << x << "," << y << ": " << v << " " << down;
          }
        }
      }
    }
  }
}

TEST(CrtLook, BrighterPicturesGiveNoLessLightAnywhere) {
  for (const SizeCase& c : size_cases()) {
    if (c.native_width > 64) continue;
    SCOPED_TRACE(::testing::Message() << c.native_width << "x" << c.native_height << " at " << c.width << "x"
                                      << c.height);
    // Bars of one level on a darker ground, the level rising.
    Output last;
    for (int v = 0; v <= 255; v += 15) {
      const Output out = look_at(picture_of(c.native_width, c.native_height,
                                            [&](int x, int y) { return grey((x / 3 + y / 2) % 2 == 0 ? v : v / 3); }),
                                 c.scanlines, c.width, c.height);
      if (!last.rgb.empty()) {
        for (std::size_t i = 0; i < out.rgb.size(); ++i)
          ASSERT_GE(out.rgb[i], last.rgb[i]) << "level " << v << " at " << i;
      }
      last = out;
    }
  }
}

// --- Scanlines at every size ---------------------------------------------------------------------

// The linear light of each output row, all channels, over the middle half of the columns.
std::vector<double> row_light(const Output& out) {
  std::vector<double> rows;
  for (int y = 0; y < out.height; ++y) {
    double sum = 0;
    for (int x = out.width / 4; x < 3 * out.width / 4; ++x) {
      for (int c = 0; c < 3; ++c) sum += linear_of(out.at(x, y, c));
    }
    rows.push_back(sum / (3 * (3 * out.width / 4 - out.width / 4)));
  }
  return rows;
}

// The largest contrast (a - b) / (a + b) of neighbouring rows in the middle half of the rows, and
// the smallest over the middle half's pairs of rows (0, 1), (2, 3), ...
struct RowContrast {
  double largest = 0, smallest_pair = 1;
};
RowContrast row_contrast(const std::vector<double>& rows) {
  RowContrast c;
  const int n = static_cast<int>(rows.size());
  for (int y = n / 4; y + 1 < 3 * n / 4; ++y) {
    const double contrast = std::abs(rows[y] - rows[y + 1]) / (rows[y] + rows[y + 1]);
    c.largest = std::max(c.largest, contrast);
    if (y % 2 == 0) c.smallest_pair = std::min(c.smallest_pair, contrast);
  }
  return c;
}

TEST(CrtLook, ScanlinesShowAtTwoRowsALineOnGreyAndOnWhite) {
  // Each mode's picture at exactly 2 output rows a scanline: one row the line, the next its gap.
  for (const SizeCase& c :
       {SizeCase{720, 400, 400, 1440, 800}, {640, 480, 480, 1280, 960}, {320, 200, 400, 640, 800}}) {
    SCOPED_TRACE(::testing::Message() << c.native_width << "x" << c.native_height << " at " << c.width << "x"
                                      << c.height);
    EXPECT_GE(row_contrast(row_light(flat_field(c, 128))).smallest_pair, 0.20) << "mid-grey";
    EXPECT_GE(row_contrast(row_light(flat_field(c, 255))).smallest_pair, 0.05) << "white";
  }
}

TEST(CrtLook, ScanlinesFadeBelowTwoRowsALineAndTheGlowAndMaskStay) {
  // Mid-grey, 400 lines at 1.5 to 2 rows a line: no scanlines at 1.5 rows, then more and more.
  double last = -1;
  for (const int height : {600, 640, 680, 720, 760, 800}) {
    SCOPED_TRACE(height);
    const double contrast = row_contrast(row_light(flat_field({40, 400, 400, 50, height}, 128))).largest;
    if (height == 600) {
      EXPECT_LT(contrast, 0.01);
    }
    EXPECT_GE(contrast, last);
    last = contrast;
  }
  // Where no scanlines show, a white line on black still glows into the rows beyond its own.
  for (const int height : {480, 600}) {
    SCOPED_TRACE(height);
    const Output out =
        look_at(picture_of(40, 400, [](int, int y) { return grey(y == 200 ? 255 : 0); }), 400, 50, height);
    // The sharp picture shows native row (2y + 1) * 400 / (2 * height) at output row y.
    int glowing_rows = 0;
    for (int y = 0; y < height; ++y) {
      const bool sharp_line = (2 * y + 1) * 400 / (2 * height) == 200;
      if (!sharp_line && out.at(25, y) > 0) ++glowing_rows;
    }
    EXPECT_GE(glowing_rows, 1) << "rows lit beyond the sharp line's";
  }
  // The shadow mask from 1920 output columns on: neighbouring columns of a grey field differ.
  for (const auto& [width, masked] : {std::pair{1919, false}, {1920, true}, {2048, true}}) {
    SCOPED_TRACE(width);
    const Output out = flat_field({720, 40, 40, width, 60}, 128);
    EXPECT_EQ(out.at(width / 2, 30, 0) != out.at(width / 2 + 1, 30, 0), masked);
  }
}

TEST(CrtLook, FlatFieldsGiveEveryScanlineTheSameLight) {
  // Each scanline's light: its rows' light weighted by how much of each row lies within the line,
  // the scanlines being the output's height in equal parts, moved up half a row at even whole
  // numbers of rows a line. Over the inside of the picture they differ by at most 3 %.
  struct Case {
    SizeCase size;
    const char* rows_a_line;
  };
  for (const Case& k : {Case{{40, 400, 400, 50, 600}, "1.5"},
                        {{40, 400, 400, 50, 680}, "1.7"},
                        {{40, 400, 400, 50, 720}, "1.8"},
                        {{40, 400, 400, 50, 768}, "1.92"},
                        {{40, 480, 480, 50, 768}, "1.6"},
                        {{40, 400, 400, 50, 800}, "2"},
                        {{40, 400, 400, 50, 820}, "2.05"},
                        {{40, 480, 480, 50, 1080}, "2.25"},
                        {{40, 400, 400, 50, 960}, "2.4"},
                        {{720, 400, 400, 1920, 1080}, "2.7, with the mask"},
                        {{40, 400, 400, 50, 1200}, "3"},
                        {{40, 400, 400, 50, 1440}, "3.6"},
                        {{40, 480, 480, 50, 2160}, "4.5"},
                        {{40, 400, 400, 50, 2160}, "5.4"}}) {
    const SizeCase& c = k.size;
    const double r = static_cast<double>(c.height) / c.scanlines;
    const double shift = std::lround(r) % 2 == 0 ? 0.5 : 0;
    for (const int v : {96, 128, 200, 255}) {
      SCOPED_TRACE(::testing::Message() << k.rows_a_line << " rows a line, grey " << v);
      const std::vector<double> rows = row_light(flat_field(c, v));
      double lo = 1e9, hi = 0;
      for (int s = 2; s < c.scanlines - 2; ++s) {
        const double top = s * r - shift, bottom = (s + 1) * r - shift;
        double light = 0;
        for (int y = static_cast<int>(std::floor(top)); y < bottom; ++y) {
          light += rows[y] * (std::min(bottom, y + 1.0) - std::max(top, static_cast<double>(y)));
        }
        lo = std::min(lo, light / r);
        hi = std::max(hi, light / r);
      }
      EXPECT_LE((hi - lo) / lo, 0.03) << lo << " to " << hi;
    }
  }
}

// --- Afterglow on a fake clock -------------------------------------------------------------------

TEST(CrtLook, AfterglowIsEachPhosphorsDecayInSixteenBits) {
  // The published ranges: P22's red about 1 to 2 ms to a tenth, its green and blue well under 1 ms.
  EXPECT_GE(kColourPhosphors.to_tenth[0], 1ms);
  EXPECT_LE(kColourPhosphors.to_tenth[0], 2ms);
  EXPECT_LT(kColourPhosphors.to_tenth[1], 1ms);
  EXPECT_LT(kColourPhosphors.to_tenth[2], 1ms);
  for (const Phosphors& phosphors : {kColourPhosphors, kWhitePhosphor}) {
    EXPECT_EQ(afterglow_factors(phosphors, 0ns), (std::array<std::uint32_t, 3>{65536, 65536, 65536}));
    EXPECT_EQ(afterglow_factors(phosphors, -5ms), (std::array<std::uint32_t, 3>{65536, 65536, 65536}));
    for (const Nanos dt : {Nanos(20us), Nanos(100us), Nanos(500us), Nanos(1ms), Nanos(3ms), Nanos(14'268'000)}) {
      const std::array<std::uint32_t, 3> factors = afterglow_factors(phosphors, dt);
      for (std::size_t c = 0; c < 3; ++c) {
        const double tenths = static_cast<double>(dt.count()) / static_cast<double>(phosphors.to_tenth[c].count());
        EXPECT_NEAR(factors[c], 65536 * std::pow(10.0, -tenths), 1.0) << dt.count() << " ns, colour " << c;
      }
    }
  }
  // Red is the slow one: a millisecond later a fifth of it is left, and nothing of green and blue.
  const std::array<std::uint32_t, 3> after_1ms = afterglow_factors(kColourPhosphors, 1ms);
  EXPECT_NEAR(after_1ms[0] / 65536.0, 0.215, 0.01);
  EXPECT_EQ(after_1ms[1], 0u);
  EXPECT_EQ(after_1ms[2], 0u);
}

// The light (linear, all channels) of the output rows [from, to) over the middle columns.
double light_in_rows(const Output& out, int from, int to) {
  const std::vector<double> rows = row_light(out);
  double sum = 0;
  for (int y = from; y < to; ++y) sum += rows[y];
  return sum;
}

TEST(CrtLook, AMovingLineLeavesAtMostTwoPercentOfItsLightOneRefreshLater) {
  // A line moves down 4 native rows at each refresh (70 Hz text mode, 60 Hz 640x480); where it was,
  // what is left one refresh later is the decay of the slowest phosphor it lit, here nothing.
  constexpr int kWidth = 40, kHeight = 50, kOutWidth = 48, kOutHeight = 120;  // 2.4 rows a line
  struct Case {
    Rgb8 colour;
    Nanos refresh;
    double most_left;  // of the line's light where it was
  };
  for (const Case& k : {Case{grey(255), Nanos(14'268'000), 0.02},
                        {grey(255), Nanos(16'683'000), 0.02},
                        {Rgb8{255, 0, 0}, Nanos(14'268'000), 0.02},
                        // At a millisecond red is still glowing, green and blue are gone.
                        {Rgb8{255, 0, 0}, Nanos(1ms), std::pow(10.0, -1 / 1.5) + 0.02},
                        {Rgb8{0, 255, 255}, Nanos(1ms), 0.0}}) {
    SCOPED_TRACE(::testing::Message() << int{k.colour.r} << "," << int{k.colour.g} << "," << int{k.colour.b}
                                      << " after " << k.refresh.count() << " ns");
    const auto line_at = [&](int row) {
      return picture_of(kWidth, kHeight, [&](int, int y) { return y == row ? k.colour : Rgb8{}; });
    };
    CrtLook look;
    look.take_picture(line_at(20).rgb, kWidth, kHeight, kHeight, 1s);
    const Output before = draw_whole(look, kOutWidth, kOutHeight);
    look.take_picture(line_at(24).rgb, kWidth, kHeight, kHeight, 1s + k.refresh);
    const Output after = draw_whole(look, kOutWidth, kOutHeight);
    // The old line's rows: its band and glow, 18.2 .. 22.8 of the native rows' height.
    const int from = 18 * kOutHeight / kHeight, to = 23 * kOutHeight / kHeight;
    const double was = light_in_rows(before, from, to), left = light_in_rows(after, from, to);
    ASSERT_GT(was, 0);
    EXPECT_LE(left / was, k.most_left) << left << " of " << was;
    if (k.refresh == 1ms && k.colour.r == 255) {
      EXPECT_GT(left / was, std::pow(10.0, -1 / 1.5) / 3 - 0.02) << "red, a third of the line's channels";
    }
  }
}

struct AfterglowCase {
  Nanos step;
  int before, after;  // grey levels
};

TEST(CrtLook, AfterglowFadesInEmulatedTimeToExactlyThePictureWithout) {
  for (const AfterglowCase& c : {AfterglowCase{Nanos(200us), 255, 0},
                                 {Nanos(500us), 255, 64},
                                 {Nanos(100us), 200, 0},
                                 {Nanos(14'268'000), 255, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.step.count() << " ns, " << c.before << " to " << c.after);
    constexpr int kWidth = 16, kHeight = 12;  // 1 row per line: flat fields stay flat
    const Picture before = picture_of(kWidth, kHeight, [&](int, int) { return grey(c.before); });
    const Picture after = picture_of(kWidth, kHeight, [&](int, int) { return grey(c.after); });
    CrtLook look;
    look.take_picture(before.rgb, kWidth, kHeight, kHeight, 1s);
    Nanos at = 1s;
    int frames = 0;
    std::array<double, 3> expected{linear_of(c.before), linear_of(c.before), linear_of(c.before)};
    while (true) {
      at += c.step;
      const PixelRect changed = look.take_picture(after.rgb, kWidth, kHeight, kHeight, at);
      ++frames;
      const Output out = draw_whole(look, kWidth, kHeight);
      for (int ch = 0; ch < 3; ++ch) {
        const double tenths = static_cast<double>(c.step.count()) / kColourPhosphors.to_tenth[ch].count();
        expected[ch] *= std::pow(10.0, -tenths);
        const double glow = std::max(expected[ch], linear_of(c.after));
        ASSERT_NEAR(out.at(5, 5, ch), 255 * std::pow(glow, 1 / 2.2), glow < 0.002 ? 6 : 1.5)
            << "frame " << frames << ", channel " << ch;
      }
      if (!look.fading()) {
        // Faded: the same bytes as a look that never saw the first picture, and nothing changes more.
        EXPECT_EQ(out.rgb, look_at(after, kHeight, kWidth, kHeight).rgb);
        EXPECT_TRUE(look.take_picture(after.rgb, kWidth, kHeight, kHeight, at + c.step).empty());
        break;
      }
      ASSERT_FALSE(changed.empty());
      ASSERT_LT(at - 1s, 20ms) << "the afterglow never ends";
    }
  }
}

TEST(CrtLook, TheSameMomentAgainChangesNothingAndEarlierStartsAnew) {
  const Picture white = picture_of(8, 6, [](int, int) { return grey(255); });
  const Picture black = picture_of(8, 6, [](int, int) { return grey(0); });
  CrtLook look;
  look.take_picture(white.rgb, 8, 6, 6, 1s);
  look.take_picture(black.rgb, 8, 6, 6, 1s + 500us);
  const Output glowing = draw_whole(look, 8, 6);
  EXPECT_GT(glowing.at(3, 3, 0), 0) << "red still glows";
  EXPECT_EQ(glowing.at(3, 3, 1), 0) << "green has faded";
  EXPECT_TRUE(look.take_picture(black.rgb, 8, 6, 6, 1s + 500us).empty()) << "no time passed";
  EXPECT_TRUE(look.take_picture(black.rgb, 8, 6, 6, 1s + 200us).empty()) << "a little earlier: the same moment";
  EXPECT_EQ(draw_whole(look, 8, 6).rgb, glowing.rgb);
  EXPECT_EQ(look.take_picture(black.rgb, 8, 6, 6, 1s + 500us - kAfterglowEnd - 1ns), (PixelRect{0, 0, 8, 6}))
      << "time went back further than an afterglow lasts: no afterglow";
  EXPECT_FALSE(look.fading());
  EXPECT_EQ(draw_whole(look, 8, 6).rgb, std::vector<std::uint8_t>(3 * 8 * 6, 0));
}

// --- Drawing the changes only -------------------------------------------------------------------

TEST(CrtLook, DrawingTheChangesOnlyGivesWhatAWholeDrawingGives) {
  // A 640x480 picture of the default palette changing frame by frame (dots, a line across, a block,
  // all of it), drawn through the pipeline that redraws only changed regions: the same bytes as a
  // look that draws all of the picture. Refreshes 14.3 ms apart (the afterglow has ended, so a look
  // that never saw the frames before is the reference) and 0.3 ms apart (fading: the reference
  // takes the same frames and draws everything, in another format first, so that it keeps none of
  // its picture).
  for (const Nanos step : {Nanos(14'268'000), Nanos(300us)}) {
    for (const auto& [width, height] : {std::pair{1280, 960}, {1440, 1080}, {2000, 1500}}) {
      SCOPED_TRACE(::testing::Message() << width << "x" << height << ", " << step.count() << " ns apart");
      IndexedFrame picture{640, 480, std::vector<std::uint8_t>(640 * 480), {}};
      for (const Rgb6 c : kDefaultDacPalette) picture.palette.push_back(to_rgb8(c));
      std::uint32_t state = 3;
      const auto next = [&](int below) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(below));
      };
      for (std::uint8_t& p : picture.pixels) p = static_cast<std::uint8_t>(next(256));
      PictureImage incremental(kRgba32, std::make_unique<CrtLook>());
      CrtLook reference;
      for (int frame = 0; frame < 12; ++frame) {
        const Nanos at = Nanos(1s) + frame * step;
        if (frame > 0) {
          switch (frame % 4) {
            case 0:  // dots
              for (int i = 0; i < 40; ++i)
                picture.pixels[static_cast<std::size_t>(next(640 * 480))] = static_cast<std::uint8_t>(next(256));
              break;
            case 1: {  // a line across
              const int y = next(480);
              for (int x = 0; x < 640; ++x) picture.pixels[static_cast<std::size_t>(y * 640 + (x * 7 + y) % 640)] = 15;
              break;
            }
            case 2: {  // a block
              const int x0 = next(600), y0 = next(440);
              for (int y = y0; y < y0 + 40; ++y)
                for (int x = x0; x < x0 + 40; ++x) picture.pixels[static_cast<std::size_t>(y * 640 + x)] = 0;
              break;
            }
            default:  // all of it
              for (std::uint8_t& p : picture.pixels) p = static_cast<std::uint8_t>(p + 1);
          }
        }
        incremental.update({picture, BiosMode::planar640x480, at}, width, height);
        std::vector<Rgb8> rgb;
        for (const std::uint8_t index : picture.pixels) rgb.push_back(picture.palette[index]);
        std::vector<std::uint8_t> whole(4 * static_cast<std::size_t>(width) * height);
        const OutputImage target{whole.data(), width, height, 4 * width, kRgba32};
        const PixelRect place{0, 0, width, height};
        if (step > 10ms) {
          CrtLook fresh;
          fresh.take_picture(rgb, 640, 480, 480, at);
          fresh.draw_picture(place, place, target);
        } else {
          reference.take_picture(rgb, 640, 480, 480, at);
          std::vector<std::uint8_t> other(3 * static_cast<std::size_t>(width) * height);
          reference.draw_picture(place, place, OutputImage{other.data(), width, height, 3 * width, kRgb24});
          reference.draw_picture(place, place, target);
        }
        ASSERT_TRUE(std::equal(incremental.pixels().begin(), incremental.pixels().end(), whole.begin(), whole.end()))
            << "frame " << frame;
      }
    }
  }
}

// --- The power-off finale through the look -----------------------------------------------------

// The finale at 1280x960 (2.4 rows per line), every refresh through the pipeline with the look.
// Per frame: the native row 100 and the dot's column of the output around that row.
struct FinaleFrame {
  Nanos at{0};
  BiosMode mode = BiosMode::text80x25;
  std::vector<std::uint8_t> native_row;  // row 100's indices (mode 13h)
  std::vector<int> centre_row;           // output row 482's red channel, the line's centre
  std::vector<int> dot_column;           // output column 642's red channel, rows 460..504
};

class FinaleThroughTheLook : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280, kHeight = 960, kCentreRow = 482, kDotColumn = 642, kColumnTop = 460;

  static void SetUpTestSuite() {
    frames_ = new std::vector<FinaleFrame>;
    testing::ShowFixture f;
    // The state the globes leave: 640x480 in the services' books, mode 13h on the hardware.
    f.show.display.set_screen_mode(ScreenMode::vga640x480, ErrorSite{1});
    f.vga().set_mode(BiosMode::linear320x200);
    PictureImage image(kRgb24, std::make_unique<CrtLook>());
    f.front_end.set_frame_sink([&](const FinishedFrame& frame) {
      image.update(picture_frame_of(frame), kWidth, kHeight);
      FinaleFrame record{frame.at(), frame.mode(), {}, {}, {}};
      if (frame.mode() == BiosMode::linear320x200) {
        const auto& pixels = frame.picture().pixels;
        record.native_row.assign(pixels.begin() + 100 * 320, pixels.begin() + 101 * 320);
      }
      const auto& rgb = image.pixels();
      for (int x = 0; x < kWidth; ++x) record.centre_row.push_back(rgb[3 * (kCentreRow * kWidth + x)]);
      for (int y = kColumnTop; y < kColumnTop + 45; ++y)
        record.dot_column.push_back(rgb[3 * (y * kWidth + kDotColumn)]);
      frames_->push_back(std::move(record));
    });
    scene_power_off(f.show);
  }
  static void TearDownTestSuite() { delete frames_; }

  static constexpr std::uint8_t kWhite = 31;
  static int white_in_row(const FinaleFrame& f) {
    return static_cast<int>(std::count(f.native_row.begin(), f.native_row.end(), kWhite));
  }
  static std::vector<FinaleFrame>* frames_;
};
std::vector<FinaleFrame>* FinaleThroughTheLook::frames_ = nullptr;

TEST_F(FinaleThroughTheLook, TheCollapsingLineGlowsWithinItsReach) {
  // A frame of the collapse where the line is still long (the dot column crosses it) and the
  // afterglow of the white screen before the closing bars has long ended.
  const auto it = std::find_if(frames_->begin(), frames_->end(), [](const FinaleFrame& f) {
    return f.mode == BiosMode::linear320x200 && white_in_row(f) > 100 && white_in_row(f) < 200;
  });
  ASSERT_NE(it, frames_->end());
  // Rows 460..504; the line's two scanlines cover rows 479.5 to 484.3 (2.4 rows each, half a row up).
  const std::vector<int>& column = it->dot_column;
  EXPECT_GE(*std::max_element(column.begin(), column.end()), 250) << "the line's centre";
  EXPECT_GT(column[478 - kColumnTop], 0) << "glow above the line";
  EXPECT_GT(column[484 - kColumnTop], 0) << "glow below the line";
  EXPECT_EQ(column[477 - kColumnTop], 0) << "black beyond the glow";
  EXPECT_EQ(column[485 - kColumnTop], 0) << "black beyond the glow";
}

TEST_F(FinaleThroughTheLook, EachShrinkStepIsGoneOneRefreshLater) {
  // The phosphors fall to a tenth within 1.5 ms: a refresh (14.3 ms) after a column went dark,
  // no more than 2 % of its light is left (in linear light), as on the monitor.
  int steps_seen = 0;
  for (std::size_t i = 1; i < frames_->size(); ++i) {
    const FinaleFrame& before = (*frames_)[i - 1];
    const FinaleFrame& now = (*frames_)[i];
    if (now.mode != BiosMode::linear320x200 || before.native_row.empty() || white_in_row(now) >= white_in_row(before) ||
        white_in_row(now) == 0) {
      continue;
    }
    // The leftmost column that went dark at this step, at its output column's centre.
    int column = 0;
    while (!(before.native_row[column] == kWhite && now.native_row[column] != kWhite)) ++column;
    const int x = 4 * column + 2;
    SCOPED_TRACE(::testing::Message() << "step at " << now.at.count() << " ns, column " << column);
    ++steps_seen;
    ASSERT_GE(before.centre_row[x], 200) << "lit the refresh before";
    EXPECT_LE(std::pow(now.centre_row[x] / 255.0, 2.2), 0.02 * std::pow(before.centre_row[x] / 255.0, 2.2));
  }
  EXPECT_GE(steps_seen, 29);
}

TEST_F(FinaleThroughTheLook, TheLastDotDimsSmoothlyAndTextKeepsTheLines) {
  // From the first frame where the dot is alone to the end of the scene: its brightest row never
  // brightens, it dims at each of the fade's steps, and it is dark at the end.
  auto dot = [](const FinaleFrame& f) { return *std::max_element(f.dot_column.begin(), f.dot_column.end()); };
  auto first = std::find_if(frames_->begin(), frames_->end(), [](const FinaleFrame& f) {
    return f.mode == BiosMode::linear320x200 && white_in_row(f) == 1;
  });
  ASSERT_NE(first, frames_->end());
  int dimming_refreshes = 0;
  for (auto f = first + 1; f != frames_->end(); ++f) {
    EXPECT_LE(dot(*f), dot(*(f - 1))) << "at " << f->at.count();
    if (dot(*f) < dot(*(f - 1)) && dot(*f) > 0) ++dimming_refreshes;
  }
  EXPECT_GE(dimming_refreshes, 14) << "the fade's steps";
  EXPECT_LE(dot(frames_->back()), 2) << "dark before the text screen";
  EXPECT_EQ(scanline_count(BiosMode::linear320x200), scanline_count(BiosMode::text80x25));
}

// --- The same bytes everywhere -------------------------------------------------------------------

// FNV-1a over the bytes.
std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A mono monitor's tube: no shadow mask and one white phosphor, so a grey picture stays grey at
// every size, the mask's sizes included, and through its afterglow; the colour tube's mask colours it.
TEST(CrtLook, AMonoTubeKeepsAGreyPictureGreyAtEverySize) {
  const Picture stripes = picture_of(320, 200, [](int x, int y) { return grey((x * 7 + y * 13) % 256); });
  const Picture dark = picture_of(320, 200, [](int x, int) { return grey(x % 3 == 0 ? 40 : 0); });
  const auto coloured = [](const Output& out) {
    for (std::size_t i = 0; i < out.rgb.size(); i += 3)
      if (out.rgb[i] != out.rgb[i + 1] || out.rgb[i + 1] != out.rgb[i + 2]) return true;
    return false;
  };
  for (const auto& [width, height] : {std::pair{640, 480}, {1920, 1440}, {2400, 1800}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    CrtLook mono(MonitorKind::mono);
    mono.take_picture(stripes.rgb, 320, 200, 400, 0ns);
    EXPECT_FALSE(coloured(draw_whole(mono, width, height)));
    mono.take_picture(dark.rgb, 320, 200, 400, 50us);  // fading
    EXPECT_FALSE(coloured(draw_whole(mono, width, height)));
    CrtLook colour;
    colour.take_picture(stripes.rgb, 320, 200, 400, 0ns);
    EXPECT_EQ(coloured(draw_whole(colour, width, height)), width >= kMaskWidth);
  }
}

TEST(CrtLook, BytesAreTheSameInEveryBuild) {
  // A busy picture of the default palette at the window's size, then 0.5 ms later half of it
  // black: beam, columns, mask and afterglow all in play. The hashes were taken from the first build;
  // the default, double, sanitizer and page builds must give the same.
  std::vector<Rgb8> rgb(320 * 200);
  std::uint32_t state = 1;
  for (Rgb8& p : rgb) {
    state = state * 1103515245u + 12345u;
    p = to_rgb8(kDefaultDacPalette[(state >> 16) & 0xFF]);
  }
  CrtLook look;
  look.take_picture(rgb, 320, 200, 400, 0ns);
  std::vector<std::uint64_t> hashes;
  for (const auto& [width, height] : {std::pair{1280, 960}, {2000, 1500}, {600, 450}}) {
    Output out{width, height, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(width) * height)};
    look.draw_picture({0, 0, width, height}, {0, 0, width, height},
                      OutputImage{out.rgb.data(), width, height, 3 * width, kRgb24});
    hashes.push_back(hash_of(out.rgb));
  }
  std::fill(rgb.begin(), rgb.begin() + 320 * 100, Rgb8{});
  look.take_picture(rgb, 320, 200, 400, 500us);
  hashes.push_back(hash_of(draw_whole(look, 1280, 960).rgb));
  EXPECT_EQ(hashes, (std::vector<std::uint64_t>{0xc4f1a2348bd88422ull, 0x7d64697d7630ae46ull, 0x333ba600c4f314faull,
                                                0x5834e2974a80a7d6ull}));
}

}  // namespace
}  // namespace outro
