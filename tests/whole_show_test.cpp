// The whole show off-screen: order of the scenes by their snapshots, the pictures of the spiral,
// globes and finale read back from the snapshot folder, the final text screen and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string_view>

#include "indexed_png.h"
#include "offscreen/offscreen_run.h"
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

  // The single snapshot picture named NNNN-label for the index-th (0-based) of that label.
  std::optional<testing::IndexedPicture> picture(const std::string& label, std::size_t index = 0) const {
    std::size_t seen = 0;
    for (const std::string& name : result.snapshots) {
      if (name.substr(5) != label) continue;
      if (seen++ == index) return testing::read_indexed_png(folder.path() / "snapshots" / (name + ".png"));
    }
    return std::nullopt;
  }
  std::vector<std::string> text(const std::string& label) const {
    std::vector<std::string> lines;
    for (const std::string& name : result.snapshots) {
      if (name.substr(5) != label) continue;
      std::ifstream in(folder.path() / "snapshots" / (name + ".txt"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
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

  std::vector<std::string> expected;
  const auto add = [&](const std::string& label, int count) { expected.insert(expected.end(), count, label); };
  const std::map<std::string_view, int> pauses_of_scene = {{"detuning", 60},
                                                           {"spiral", 1},
                                                           {"credits", 1 + (kCreditLines + 1 + 27) + 1},
                                                           {"globes", 5},
                                                           {"power_off", 1 + 30 + 16}};
  for (const Scene& scene : kScenes) {
    add(std::string(scene.name) + "-pause", pauses_of_scene.at(scene.name));
    add(std::string(scene.name) + "-end", 1);
  }
  add("final", 1);
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < result.snapshots.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    EXPECT_EQ(result.snapshots[i].substr(0, 5), std::string(4 - number.size(), '0') + number + "-");
    labels.push_back(result.snapshots[i].substr(5));
  }
  EXPECT_EQ(labels, expected);
}

TEST_F(ShowEndToEnd, SpiralStartsFromTheBarsCounterOnABlankScreen) {
  const auto blank = picture("spiral-pause");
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
    const auto globes = picture("globes-pause", i);
    ASSERT_TRUE(globes) << i;
    EXPECT_EQ(globes->width, 320);
    EXPECT_EQ(globes->height, 200);
    const std::vector<std::uint8_t> window = reference::globes_window(i + 1);
    EXPECT_TRUE(std::equal(globes->indices.begin(), globes->indices.end(), window.begin())) << "globe " << i + 1;
  }

  const auto white = picture("power_off-pause", 0);
  ASSERT_TRUE(white);
  EXPECT_TRUE(std::all_of(white->indices.begin(), white->indices.end(), [](auto p) { return p == 31; }));

  const auto dot = picture("power_off-pause", 30);  // after the last collapse pass
  ASSERT_TRUE(dot);
  std::vector<std::uint8_t> expected(320 * 200, 16);
  expected[100 * 320 + 160] = 31;
  EXPECT_EQ(dot->indices, expected);

  const auto faded = picture("power_off-pause", 46);  // the last colour of the fading dot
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
