// The whole show off-screen: order of the scenes by their snapshots, the pictures of the spiral,
// globes and finale read back from the snapshot folder, the final text screen and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "indexed_png.h"
#include "offscreen/offscreen_run.h"
#include "offscreen/snapshot_moments.h"
#include "scene_references.h"
#include "show/show.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;

constexpr int kCreditLines = 3;

struct ShowEndToEnd : ::testing::Test {
  void SetUp() override {
    folder.write(kCreditsFileName, "first\r\nsecond\r\nthird\r\n");
    OffscreenOptions options;
    options.start_ticks = 1000;
    options.credits_directory = folder.path();
    options.snapshot_directory = folder.make_folder("snapshots");
    result = run_offscreen(options);
  }

  // The snapshot picture of the moment `name` (SCENE-pause-NN, SCENE-end, final).
  std::optional<testing::IndexedPicture> picture(const std::string& name) const {
    return testing::read_indexed_png(folder.path() / "snapshots" / (name + ".png"));
  }
  std::vector<std::string> text(const std::string& name) const {
    std::vector<std::string> lines;
    std::ifstream in(folder.path() / "snapshots" / (name + ".txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The run's own credits file and snapshots.
  testing::TempFolder folder;
  OffscreenResult result;
};

TEST_F(ShowEndToEnd, ScenesRunInOrderAndTheShowEndsWithStatusZero) {
  EXPECT_EQ(result.outcome.exit_status, 0);
  EXPECT_FALSE(result.outcome.error.has_value()) << result.outcome.error_line;
  EXPECT_TRUE(result.snapshots_written) << result.snapshots_written.error().message;

  // Each scene's pauses as kScenes counts them, numbered within the scene, then its end.
  std::vector<std::string> expected;
  for (const Scene& scene : kScenes) {
    for (int pause = 1; pause <= scene.pauses.with_credit_lines(kCreditLines); ++pause)
      expected.push_back(pause_moment_name(scene.name, pause));
    expected.push_back(std::string(scene.name) + "-end");
  }
  expected.push_back("final");
  EXPECT_EQ(result.snapshots, expected);
  for (const Scene& scene : kScenes) {
    const auto named = [&](const std::string& name) { return name.starts_with(std::string(scene.name) + "-"); };
    EXPECT_EQ(std::count_if(result.snapshots.begin(), result.snapshots.end(), named),
              scene.pauses.with_credit_lines(kCreditLines) + 1)
        << "the pauses and end of the scene " << scene.name;
  }
}

TEST_F(ShowEndToEnd, SpiralStartsFromTheBarsCounterOnABlankScreen) {
  const auto blank = picture("spiral-pause-01");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->width, 640);
  EXPECT_EQ(blank->height, 480);
  EXPECT_TRUE(std::all_of(blank->indices.begin(), blank->indices.end(), [](auto p) { return p == 0; }));

  const auto spiral = picture("spiral-end");
  ASSERT_TRUE(spiral);
  EXPECT_EQ(spiral->indices, reference::spiral_picture(reference::spiral_lines(11)));
}

TEST_F(ShowEndToEnd, GlobesBuildUpOneByOneAndThePowerFailsToOneDot) {
  for (std::size_t i = 0; i < 5; ++i) {
    const auto globes = picture(pause_moment_name("globes", static_cast<int>(i) + 1));
    ASSERT_TRUE(globes) << i;
    EXPECT_EQ(globes->width, 320);
    EXPECT_EQ(globes->height, 200);
    const std::vector<std::uint8_t> window = reference::globes_window(i + 1);
    EXPECT_TRUE(std::equal(globes->indices.begin(), globes->indices.end(), window.begin())) << "globe " << i + 1;
  }

  const auto white = picture("power_off-pause-01");
  ASSERT_TRUE(white);
  EXPECT_TRUE(std::all_of(white->indices.begin(), white->indices.end(), [](auto p) { return p == 31; }));

  const auto dot = picture("power_off-pause-31");  // after the last collapse pass
  ASSERT_TRUE(dot);
  std::vector<std::uint8_t> expected(320 * 200, 16);
  expected[100 * 320 + 160] = 31;
  EXPECT_EQ(dot->indices, expected);

  const auto faded = picture("power_off-pause-47");  // the last colour of the fading dot
  ASSERT_TRUE(faded);
  EXPECT_EQ(faded->indices, std::vector<std::uint8_t>(320 * 200, 16));
}

TEST_F(ShowEndToEnd, EndsOnTheTextScreenWithPowerFailureAndTheCursorBelow) {
  const std::vector<std::string> expected = {"POWER FAILURE...", "", "", "", "", "", "", "", "", "", "", "", "",
                                             "",                 "", "", "", "", "", "", "", "", "", "", ""};
  EXPECT_EQ(text("power_off-end"), expected);
  EXPECT_EQ(text("final"), expected);
  ASSERT_TRUE(result.final_screen);
  EXPECT_EQ(result.final_screen->mode(), BiosMode::text80x25);
  EXPECT_EQ(result.final_screen->cursor(), (CursorPosition{1, 0}));
  EXPECT_TRUE(result.final_screen->cursor_shape().visible());
}

}  // namespace
}  // namespace outro
