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

// The beam model in double precision, integrated numerically: each scanline's light spread over
// the columns by the softened boxes and over the rows by the blended profiles.
class BeamModel {
 public:
  BeamModel(const Picture& p, int scanlines, int width, int height) : p_(p), scanlines_(scanlines), width_(width) {
    rows_per_line_ = static_cast<double>(height) / scanlines;
    share_ = beam_share(rows_per_line_);
    spread_ = column_spread(share_, width, p.width);
    for (int x = 0; x < width; ++x) {
      for (int j = 0; j < p.width; ++j) columns_.push_back(column_share(x, j));
    }
    for (int y = 0; y < height; ++y) {
      for (int line = 0; line < scanlines; ++line) {
        dark_.push_back(row_share(y, line, kDarkBeamSigma));
        bright_.push_back(std::max(row_share(y, line, kBrightBeamSigma), dark_.back() / 2));
      }
    }
  }

  // The output value of channel c at (x, y), 0..255 unrounded, and its linear light.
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
      if (std::max(dark, bright) < kBeamFloor + 0.5 / 8192) continue;  // the far tails give no light
      sum += dark * e + (bright - dark) * e * e;
    }
    return sum;
  }
  double value(int x, int y, int c) const { return 255 * std::pow(std::clamp(linear(x, y, c), 0.0, 1.0), 1 / 2.2); }

 private:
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
  // Output row y's mean of the profile of `line` (rows per line times its integral over the row).
  double row_share(int y, int line, double sigma) const {
    const double top = y / rows_per_line_, bottom = (y + 1) / rows_per_line_, centre = line + 0.5;
    const double box = std::max(0.0, std::min(bottom, line + 1.0) - std::max(top, static_cast<double>(line)));
    auto below = [&](double t) { return 0.5 * (1 + std::erf((t - centre) / (sigma * std::sqrt(2.0)))); };
    return rows_per_line_ * ((1 - share_) * box + share_ * kBeamGain * (below(bottom) - below(top)));
  }

  const Picture& p_;
  int scanlines_, width_;
  double rows_per_line_, share_, spread_;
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

// The modes' own sizes and small pictures, each at whole, fractional and small output sizes.
const std::vector<SizeCase>& size_cases() {
  static const std::vector<SizeCase> cases = {
      {720, 400, 400, 1280, 960}, {640, 480, 480, 960, 720},   {640, 480, 480, 1600, 1200}, {320, 200, 400, 1280, 960},
      {320, 200, 400, 640, 480},  {320, 200, 400, 2048, 1536}, {40, 25, 50, 160, 120},      {40, 25, 50, 100, 75},
      {40, 25, 50, 133, 100},     {48, 30, 30, 200, 150},      {48, 30, 30, 64, 48},        {48, 30, 30, 29, 21},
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

TEST(CrtLook, FlatFieldsKeepTheirLightWithinTenPercent) {
  for (const SizeCase& c : size_cases()) {
    for (const int v : {16, 64, 128, 200, 255}) {
      SCOPED_TRACE(::testing::Message() << c.native_width << "x" << c.native_height << " at " << c.width << "x"
                                        << c.height << ", grey " << v);
      const Output out = look_at(picture_of(c.native_width, c.native_height, [&](int, int) { return grey(v); }),
                                 c.scanlines, c.width, c.height);
      EXPECT_NEAR(inside_mean(out, c) / linear_of(v), 1.0, 0.10);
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
      EXPECT_GE(brightest, 250);
    }
    // An all-black picture is all black.
    const Output black = look_at(picture_of(c.native_width, c.native_height, [](int, int) { return grey(0); }),
                                 c.scanlines, c.width, c.height);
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
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          // Within one step, or both black (at most 2: one step of the fixed-point light there).
          const int v = out.at(x, y, ch);
          const int across = out.at(c.width - 1 - x, y, ch), down = out.at(x, c.height - 1 - y, ch);
          ASSERT_TRUE(std::abs(v - across) <= 1 || std::max(v, across) <= 2)
              << x << "," << y << ": " << v << " " << across;
          ASSERT_TRUE(std::abs(v - down) <= 1 || std::max(v, down) <= 2) << x << "," << y << ": " << v << " " << down;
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

TEST(CrtLook, ScanlinesShowFromTwoRowsEachAndTheSharpPictureBelow) {
  // 50 % grey, 400 lines: at 1 and 1.5 rows per line every row is the same (no scanlines); from 3
  // rows per line the rows between lines are clearly darker than the lines' centres.
  for (const auto& [height, scanlines_show] : {std::pair{400, false}, {600, false}, {1200, true}, {1600, true}}) {
    SCOPED_TRACE(height);
    const Output out = look_at(picture_of(32, 400, [](int, int) { return grey(128); }), 400, 40, height);
    int lo = 255, hi = 0;
    for (int y = height / 4; y < 3 * height / 4; ++y) {
      lo = std::min(lo, out.at(20, y));
      hi = std::max(hi, out.at(20, y));
    }
    if (scanlines_show) {
      EXPECT_GE(hi - lo, 40);
    } else {
      EXPECT_LE(hi - lo, 1);
    }
  }
}

// --- Afterglow on a fake clock -------------------------------------------------------------------

TEST(CrtLook, AfterglowFactorIsTheExponentialInSixteenBits) {
  EXPECT_EQ(afterglow_factor(0ns), 65536u);
  EXPECT_EQ(afterglow_factor(-5ms), 65536u);
  for (const Nanos dt : {Nanos(1ms), Nanos(14'268'000), Nanos(16'683'000), Nanos(20ms), Nanos(100ms)}) {
    EXPECT_NEAR(afterglow_factor(dt), 65536 * std::exp(-dt.count() / 20e6), 1.0) << dt.count();
  }
  EXPECT_EQ(afterglow_factor(240ms), 0u);
}

struct AfterglowCase {
  Nanos step;
  int before, after;  // grey levels
};

TEST(CrtLook, AfterglowFadesInEmulatedTimeToExactlyThePictureWithout) {
  for (const AfterglowCase& c : {AfterglowCase{Nanos(14'268'000), 255, 0},
                                 {Nanos(16'683'000), 255, 64},
                                 {Nanos(5ms), 200, 0},
                                 {Nanos(33'333'333), 255, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.step.count() << " ns, " << c.before << " to " << c.after);
    constexpr int kWidth = 16, kHeight = 12;  // 1 row per line: the sharp picture, with afterglow
    const Picture before = picture_of(kWidth, kHeight, [&](int, int) { return grey(c.before); });
    const Picture after = picture_of(kWidth, kHeight, [&](int, int) { return grey(c.after); });
    CrtLook look;
    look.take_picture(before.rgb, kWidth, kHeight, kHeight, 1s);
    Nanos at = 1s;
    int frames = 0;
    double expected = linear_of(c.before);
    while (true) {
      at += c.step;
      expected *= std::exp(-c.step.count() / 20e6);
      const PixelRect changed = look.take_picture(after.rgb, kWidth, kHeight, kHeight, at);
      ++frames;
      const Output out = draw_whole(look, kWidth, kHeight);
      const double glow = std::max(expected, linear_of(c.after));
      ASSERT_NEAR(out.at(5, 5), 255 * std::pow(glow, 1 / 2.2), glow < 0.002 ? 4 : 1.5) << "frame " << frames;
      if (!look.fading()) {
        // Faded: the same bytes as a look that never saw the first picture, and nothing changes more.
        EXPECT_EQ(out.rgb, look_at(after, kHeight, kWidth, kHeight).rgb);
        EXPECT_TRUE(look.take_picture(after.rgb, kWidth, kHeight, kHeight, at + c.step).empty());
        break;
      }
      ASSERT_FALSE(changed.empty());
      ASSERT_LT(at - 1s, 400ms) << "the afterglow never ends";
    }
  }
}

TEST(CrtLook, TheSameMomentAgainChangesNothingAndEarlierStartsAnew) {
  const Picture white = picture_of(8, 6, [](int, int) { return grey(255); });
  const Picture black = picture_of(8, 6, [](int, int) { return grey(0); });
  CrtLook look;
  look.take_picture(white.rgb, 8, 6, 6, 1s);
  look.take_picture(black.rgb, 8, 6, 6, 1s + 10ms);
  const Output glowing = draw_whole(look, 8, 6);
  EXPECT_GT(glowing.at(3, 3), 0);
  EXPECT_TRUE(look.take_picture(black.rgb, 8, 6, 6, 1s + 10ms).empty()) << "no time passed";
  EXPECT_TRUE(look.take_picture(black.rgb, 8, 6, 6, 1s + 5ms).empty()) << "a little earlier: the same moment";
  EXPECT_EQ(draw_whole(look, 8, 6).rgb, glowing.rgb);
  EXPECT_EQ(look.take_picture(black.rgb, 8, 6, 6, 1s + 10ms - kAfterglowEnd - 1ns), (PixelRect{0, 0, 8, 6}))
      << "time went back further than an afterglow lasts: no afterglow";
  EXPECT_FALSE(look.fading());
  EXPECT_EQ(draw_whole(look, 8, 6).rgb, std::vector<std::uint8_t>(3 * 8 * 6, 0));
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
  const std::vector<int>& column = it->dot_column;  // rows 460..504; the line's scanlines are rows 480..484
  EXPECT_GE(*std::max_element(column.begin(), column.end()), 250) << "the line's centre";
  EXPECT_GT(column[479 - kColumnTop], 0) << "glow above the line";
  EXPECT_GT(column[485 - kColumnTop], 0) << "glow below the line";
  EXPECT_EQ(column[470 - kColumnTop], 0) << "black beyond the glow";
  EXPECT_EQ(column[495 - kColumnTop], 0) << "black beyond the glow";
}

TEST_F(FinaleThroughTheLook, EachShrinkStepLeavesAShortAfterglow) {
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
    EXPECT_GT(now.centre_row[x], 100) << "still glowing one refresh after";
    EXPECT_LT(now.centre_row[x], 250) << "but fading";
    // Four refreshes later it is dimmer still, and 16 refreshes later it is dark.
    ASSERT_LT(i + 16, frames_->size());
    EXPECT_LT((*frames_)[i + 4].centre_row[x], now.centre_row[x]);
    EXPECT_EQ((*frames_)[i + 16].centre_row[x], 0);
  }
  EXPECT_GE(steps_seen, 29);
}

TEST_F(FinaleThroughTheLook, TheLastDotDimsSmoothlyAndTextKeepsTheLines) {
  // From the first frame where the dot is alone to the end of the scene: its brightest row never
  // brightens, it dims at more refreshes than the fade has steps, and it is dark at the end.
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
  EXPECT_GE(dimming_refreshes, 20) << "the fade's 15 steps and the afterglow between";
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
    mono.take_picture(dark.rgb, 320, 200, 400, 8ms);  // fading
    EXPECT_FALSE(coloured(draw_whole(mono, width, height)));
    CrtLook colour;
    colour.take_picture(stripes.rgb, 320, 200, 400, 0ns);
    EXPECT_EQ(coloured(draw_whole(colour, width, height)), width >= kMaskWidth);
  }
}

TEST(CrtLook, BytesAreTheSameInEveryBuild) {
  // A busy picture of the default palette at the window's size, then 30 ms later half of it black:
  // beam, columns, mask and afterglow all in play. The hashes were taken from the first build;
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
  look.take_picture(rgb, 320, 200, 400, 30ms);
  hashes.push_back(hash_of(draw_whole(look, 1280, 960).rgb));
  EXPECT_EQ(hashes, (std::vector<std::uint64_t>{0x60a26b0e700d66bfull, 0x992be6a5964f2502ull, 0xc50c92feaf2efc2aull,
                                                0x8245d293ba8ee4b9ull}));
}

}  // namespace
}  // namespace outro
