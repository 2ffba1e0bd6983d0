// The window full screen on the screens people have (1366x768, 1920x1080) under a window manager,
// both ways to the screen: every mode fills the largest 4:3 box, each pixel the area mean of the
// native pixels it covers (worked out in the test from the same show run off-screen); with
// OUTRO_SCALE=integer the largest whole multiple of 640x480, with nearest the box, by nearest neighbour.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_process.h"
#include "pipeline/output_image.h"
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
  const char* scale;  // OUTRO_SCALE, or none
  PixelRect place;    // where the picture shows
};

// Whether the screenshot shows `frame` filling `place` by nearest neighbour (each pixel the native
// pixel under its centre), black around it.
bool shows_nearest(const RgbPicture& shot, const IndexedFrame& frame, const PixelRect& place, std::string& mismatch) {
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int px = x - place.x, py = y - place.y;
      std::uint32_t expected = 0;
      if (px >= 0 && py >= 0 && px < place.width && py < place.height)
        expected = testing::pixel_rgb(frame, static_cast<int>((2LL * px + 1) * frame.width / (2LL * place.width)),
                                      static_cast<int>((2LL * py + 1) * frame.height / (2LL * place.height)));
      if (shot.at(x, y) != expected) {
        mismatch = "pixel " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
    }
  }
  return true;
}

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
TEST_P(FullScreenPicture, EveryModeFillsItsPlaceByTheScaleRule) {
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
                         {"OUTRO_SCALE", screen.scale ? std::optional<std::string>(screen.scale) : std::nullopt},
                         {"OUTRO_LOOP", "1"},
                         {"OUTRO_START_TICKS", std::to_string(kStartTicks)},
                         {"OUTRO_SPEED", "max"}};
  if (const char* lsan = std::getenv("LSAN_OPTIONS"))
    options.environment["LSAN_OPTIONS"] = std::string(lsan) + ":print_suppressions=0";
  ChildProcess outro({OUTRO_BINARY_DIR "/outro"}, options);
  ASSERT_NE(outro.pid(), 0);

  // 1024x768 on the laptop's screen, 1440x1080 on full HD: no whole multiple of any mode.
  const PixelRect place = screen.place;
  const bool fitted = screen.scale == nullptr;
  std::string mismatch = "no screenshot";
  const auto shows_one_of = [&](const std::vector<IndexedFrame>& frames) {
    const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
    while (std::chrono::steady_clock::now() < deadline && outro.running()) {
      if (const auto shot = x->capture("outro"); shot && shot->width == screen.width && shot->height == screen.height) {
        for (const IndexedFrame& frame : frames) {
          if (fitted ? testing::shows_area_means([&](int px, int py) { return shot->at(px, py); }, shot->width,
                                                 shot->height, frame, place.x, place.y, place.width, place.height,
                                                 &mismatch)
                     : shows_nearest(*shot, frame, place, mismatch))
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
                         ::testing::Values(Screen{1366, 768, "software", nullptr, {171, 0, 1024, 768}},
                                           Screen{1366, 768, "gpu", nullptr, {171, 0, 1024, 768}},
                                           Screen{1920, 1080, "software", nullptr, {240, 0, 1440, 1080}},
                                           Screen{1920, 1080, "gpu", nullptr, {240, 0, 1440, 1080}},
                                           // `integer`, letterboxed; `nearest`: the 4:3 box by nearest neighbour.
                                           Screen{1920, 1080, "software", "integer", {320, 60, 1280, 960}},
                                           Screen{1366, 768, "software", "nearest", {171, 0, 1024, 768}}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
                                  info.param.renderer + (info.param.scale ? std::string("_") + info.param.scale : "");
                         });

}  // namespace
}  // namespace outro
