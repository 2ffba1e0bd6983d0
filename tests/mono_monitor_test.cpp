// A mono monitor: the VGA BIOS sums every palette it loads to grey, so each snapshot of a whole show
// keeps its palette indices and only its palette turns grey.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "indexed_png.h"
#include "offscreen/offscreen_run.h"
#include "platform/vga.h"
#include "temp_folder.h"

namespace outro {
namespace {

// The BIOS's sum worked out from its definition: 77, 151 and 28 parts in 256 of the 6-bit values
// (30 %, 59 % and 11 %), the half rounded up; the 8-bit value as the DAC's 6 bits widened.
std::uint8_t grey_of(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
  const double r6 = r8 >> 2, g6 = g8 >> 2, b6 = b8 >> 2;
  const auto grey6 = static_cast<unsigned>(std::floor((77 * r6 + 151 * g6 + 28 * b6) / 256 + 0.5));
  return static_cast<std::uint8_t>((grey6 << 2) | (grey6 >> 4));
}

TEST(MonoMonitor, TheSumRoundsAsTheBiosDoes) {
  // Worked by hand: the 16 colours' DAC values of the text mode (0, 21, 42, 63 per channel).
  const struct {
    Rgb6 colour;
    std::uint8_t grey;
  } cases[] = {
      {{0, 0, 42}, 5},     // blue: 1176 / 256 = 4.59, up
      {{42, 0, 0}, 13},    // red: 3234 / 256 = 12.63, up
      {{0, 42, 0}, 25},    // green: 6342 / 256 = 24.77, up
      {{42, 21, 0}, 25},   // brown: 6405 / 256 = 25.02, down
      {{42, 42, 42}, 42},  // a grey stays
      {{63, 63, 21}, 58},  // yellow: 14952 / 256 = 58.41, down
      {{63, 63, 63}, 63},  // white never passes 63
      {{0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b));
    EXPECT_EQ(summed_to_grey(c.colour), (Rgb6{c.grey, c.grey, c.grey}));
  }
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; g += 7)
      for (int b = 0; b < 64; b += 3) {
        const Rgb8 wide = to_rgb8({std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
        ASSERT_EQ(to_rgb8(summed_to_grey({std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)})).r,
                  grey_of(wide.r, wide.g, wide.b));
      }
}

TEST(MonoMonitor, EverySnapshotKeepsItsIndicesAndItsPaletteIsSummedToGrey) {
  const testing::TempFolder folder;
  OffscreenResult runs[2];
  for (const MonitorKind monitor : {MonitorKind::colour, MonitorKind::mono}) {
    OffscreenOptions options;
    options.start_ticks = 655360;
    options.credits_directory = std::filesystem::path(OUTRO_SOURCE_DIR) / "data";
    options.monitor = monitor;
    options.snapshot_directory = folder.path() / (monitor == MonitorKind::mono ? "mono" : "colour");
    runs[monitor == MonitorKind::mono] = run_offscreen(options);
    ASSERT_EQ(runs[monitor == MonitorKind::mono].outcome.exit_status, 0);
  }
  ASSERT_EQ(runs[0].snapshots, runs[1].snapshots);
  ASSERT_GT(runs[0].snapshots.size(), 100u);
  int coloured = 0;  // colour palette entries that were not grey already
  for (const std::string& name : runs[0].snapshots) {
    SCOPED_TRACE(name);
    const auto colour = testing::read_indexed_png(folder.path() / "colour" / (name + ".png"));
    const auto mono = testing::read_indexed_png(folder.path() / "mono" / (name + ".png"));
    ASSERT_TRUE(colour && mono);
    EXPECT_EQ(mono->indices, colour->indices);
    ASSERT_EQ(mono->palette.size(), colour->palette.size());
    for (std::size_t i = 0; i < colour->palette.size(); ++i) {
      const auto [r, g, b] = colour->palette[i];
      const std::uint8_t grey = grey_of(r, g, b);
      ASSERT_EQ(mono->palette[i], (std::array<std::uint8_t, 3>{grey, grey, grey})) << "entry " << i;
      coloured += r != g || g != b;
    }
    EXPECT_EQ(testing::file_bytes(folder.path() / "mono" / (name + ".txt")),
              testing::file_bytes(folder.path() / "colour" / (name + ".txt")));
  }
  EXPECT_GT(coloured, 0);
}

}  // namespace
}  // namespace outro
