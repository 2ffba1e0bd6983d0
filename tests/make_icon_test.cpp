// The icon maker: each icon pixel is the exactly rounded area-weighted mean of the picture pixels
// it covers (the same with --palette, as a palette), the square may reach past the picture into
// black, and bad use writes nothing.
#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"
#include "files/png_file.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;

const std::string kMakeIcon = OUTRO_BINARY_DIR "/make_icon";
constexpr std::chrono::seconds kDeadline{60};

// A grey picture: one value per pixel, the same in red, green and blue.
fs::path write_grey_png(const fs::path& path, int width, const std::vector<std::uint8_t>& greys) {
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t grey : greys) rgb.insert(rgb.end(), {grey, grey, grey});
  EXPECT_TRUE(write_rgb_png(path, width, static_cast<int>(greys.size()) / width, rgb).ok());
  return path;
}

// The icon's red channel, row by row; empty when it cannot be read.
std::vector<int> read_reds(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  std::vector<int> reds;
  for (std::size_t i = 0; i < pixels.size(); i += 3) reds.push_back(pixels[i]);
  return reds;
}

// Whether the file holds its colours as a palette.
bool has_palette(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  const bool colormap = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  png_image_free(&image);
  return colormap;
}

testing::ProgramRun make_icon(const testing::TempFolder& folder, const std::vector<std::string>& args) {
  std::vector<std::string> argv{kMakeIcon};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::run_program(argv, folder.path(), {}, kDeadline);
}

TEST(MakeIcon, IconPixelsAreExactAreaWeightedMeans) {
  testing::TempFolder folder;
  const fs::path picture = write_grey_png(folder.path() / "p.png", 3,
                                          {0, 30, 60,     //
                                           90, 120, 150,  //
                                           180, 210, 240});
  struct Case {
    std::array<std::string, 4> left_top_side_size;
    std::vector<int> reds;
  };
  const Case cases[] = {
      // 2x2 into one: (0 + 30 + 90 + 120) / 4 = 60.
      {{"0", "0", "2", "1"}, {60}},
      // 3x3 into 2x2: each icon pixel covers 1.5 x 1.5 pixels, weights 4, 2, 2, 1 over 9;
      // top left (4*0 + 2*30 + 2*90 + 120) / 9 = 40, bottom right (4*240 + 2*210 + 2*150 + 120) / 9 = 200.
      {{"0", "0", "3", "2"}, {40, 80, 160, 200}},
      // Upscaled 1 to 2: copies.
      {{"1", "1", "1", "2"}, {120, 120, 120, 120}},
      // Past the picture it is black: (240 + 0 + 0 + 0) / 4 = 60.
      {{"2", "2", "2", "1"}, {60}},
      {{"2", "0", "2", "1"}, {53}},  // (60 + 150) / 4 = 52.5 rounds up; nothing from the next row
      {{"-1", "-1", "2", "1"}, {0}},
      {{"0", "-1", "2", "1"}, {8}},  // (0 + 0 + 0 + 30) / 4 = 7.5 rounds up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.left_top_side_size));
    const fs::path icon = folder.path() / "icon.png";
    std::vector<std::string> args{picture.string()};
    args.insert(args.end(), c.left_top_side_size.begin(), c.left_top_side_size.end());
    args.push_back(icon.string());
    const testing::ProgramRun run = make_icon(folder, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_reds(icon), c.reds);
    EXPECT_FALSE(fs::exists(folder.path() / "icon.png.tmp"));
    EXPECT_FALSE(has_palette(icon));
    // With --palette the same pixels, as a palette.
    args.push_back("--palette");
    ASSERT_EQ(make_icon(folder, args).status, 0);
    EXPECT_EQ(read_reds(icon), c.reds);
    EXPECT_TRUE(has_palette(icon));
  }
}

TEST(MakeIcon, BadUseWritesNothing) {
  testing::TempFolder folder;
  const fs::path picture = write_grey_png(folder.path() / "p.png", 1, {255});
  const fs::path icon = folder.path() / "icon.png";
  const std::vector<std::vector<std::string>> lines = {
      {picture.string(), "0", "0", "0", "48", icon.string()},    // empty square
      {picture.string(), "0", "0", "1", "x", icon.string()},     // not a number
      {picture.string(), "0", "0", "1", "5000", icon.string()},  // too large
      {(folder.path() / "none.png").string(), "0", "0", "1", "1", icon.string()},
      {picture.string(), "0", "0", "1", "1", (folder.path() / "no" / "icon.png").string()},
      {picture.string(), "0", "0", "1"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    const testing::ProgramRun run = make_icon(folder, line);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("make_icon: ")) << run.err;
    EXPECT_FALSE(fs::exists(icon));
    EXPECT_FALSE(fs::exists(folder.path() / "icon.png.tmp"));
  }
}

}  // namespace
}  // namespace outro
