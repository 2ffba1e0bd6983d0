// The window full screen on the screens people have (1366x768, 1920x1080) under a window manager,
// both ways to the screen: every mode fills the largest 4:3 box, each pixel the area mean of the
// native pixels it covers (worked out in the test from the same show run off-screen).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_process.h"
#include "pipeline/scale_rule.h"
#include "reference_pictures.h"
#include "temp_folder.h"
#include "x_display.h"

namespace outro {
namespace {

using namespace std::chrono_literals;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::file_bytes;
using testing::RgbPicture;

constexpr std::uint32_t kStartTicks = 1000;
constexpr const char* kCredits = "first\r\nsecond\r\nthird\r\n";
constexpr auto kShowTimeout = 90s;

struct Screen {
  int width, height;
  const char* renderer;
};

class FullScreenPicture : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwd", "xdotool", "openbox"})
      if (!testing::program_installed(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
    folder.write("surpri~1.txt", kCredits);
    x = std::make_unique<testing::XServer>(GetParam().width, GetParam().height, folder.make_folder("x"));
    ASSERT_FALSE(x->display().empty()) << file_bytes(folder.path() / "x" / "xvfb.log");
    ASSERT_TRUE(x->start_window_manager()) << file_bytes(folder.path() / "x" / "openbox.log");
  }

  testing::TempFolder folder;
  std::unique_ptr<testing::XServer> x;
};

// The exhibition loop: full screen from the start, the show at once from a known tick.
TEST_P(FullScreenPicture, EveryModeFillsTheLargest4By3BoxWithTheAreaMeansOfItsPixels) {
  const Screen screen = GetParam();
  const testing::ShowPictures reference = testing::show_pictures(folder.path(), kStartTicks);
  ChildOptions options;
  options.directory = folder.path();
  options.stderr_file = folder.path() / "stderr.txt";
  options.environment = {{"DISPLAY", x->display()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt},
                         {"OUTRO_DISPLAY", std::nullopt},
                         {"OUTRO_RENDERER", screen.renderer},
                         {"OUTRO_SCALE", std::nullopt},
                         {"OUTRO_LOOP", "1"},
                         {"OUTRO_START_TICKS", std::to_string(kStartTicks)},
                         {"OUTRO_SPEED", "max"}};
  if (const char* lsan = std::getenv("LSAN_OPTIONS"))
    options.environment["LSAN_OPTIONS"] = std::string(lsan) + ":print_suppressions=0";
  ChildProcess outro({OUTRO_BINARY_DIR "/outro"}, options);
  ASSERT_NE(outro.pid(), 0);

  // 1024x768 on the laptop's screen, 1440x1080 on full HD: no whole multiple of any mode.
  const PixelRect place = picture_place(screen.width, screen.height, ScaleRule::fit);
  EXPECT_EQ(place.height, screen.height);
  std::string mismatch = "no screenshot";
  const auto shows_one_of = [&](const std::vector<IndexedFrame>& frames) {
    const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
    while (std::chrono::steady_clock::now() < deadline && outro.running()) {
      if (const auto shot = x->capture("outro"); shot && shot->width == screen.width && shot->height == screen.height) {
        for (const IndexedFrame& frame : frames) {
          if (testing::shows_area_means([&](int px, int py) { return shot->at(px, py); }, shot->width, shot->height,
                                        frame, place.x, place.y, place.width, place.height, &mismatch))
            return true;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  // 640x480 (the credits list during its last 2 s pause), 320x200 (the globes, half a second each),
  // then the text screen (the final screen, its cursor on or off).
  EXPECT_TRUE(shows_one_of({reference.pauses.at("credits").back()})) << "the credits' end: " << mismatch;
  EXPECT_TRUE(shows_one_of(reference.pauses.at("globes"))) << "a globe: " << mismatch;
  EXPECT_TRUE(shows_one_of({reference.final_cursor_on, reference.final_cursor_off}))
      << "the final screen: " << mismatch;
  outro.send_signal(SIGTERM);
  EXPECT_EQ(outro.wait_for_exit(15s), 0);
  EXPECT_EQ(file_bytes(folder.path() / "stderr.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenPicture,
                         ::testing::Values(Screen{1366, 768, "software"}, Screen{1366, 768, "gpu"},
                                           Screen{1920, 1080, "software"}, Screen{1920, 1080, "gpu"}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
                                  info.param.renderer;
                         });

}  // namespace
}  // namespace outro
