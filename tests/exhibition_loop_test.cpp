// The exhibition loop in a window under a window manager: full screen from the start, and F10 or a
// signal ends it with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_process.h"
#include "temp_folder.h"
#include "x_display.h"

namespace outro {
namespace {

using namespace std::chrono_literals;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::file_bytes;
using testing::TempFolder;
using testing::XServer;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr auto kActionTimeout = 15s;

enum class Ending { f10, sigint, sigterm };

// SetUp runs before each of the three endings, so every case gets its own folder, X server and
// window manager. Members are destroyed in reverse order: `x` goes before `folder`, which holds
// the server's log files, so keep them declared in this order.
class ExhibitionLoop : public ::testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body, so a machine
    // without one of these tools reports a skip and not a failure.
    for (const char* tool : {"Xvfb", "xwd", "xdotool", "openbox"})
      if (!testing::program_installed(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
    folder.write("surpri~1.txt", "first\r\nsecond\r\n");
    x = std::make_unique<XServer>(kScreenWidth, kScreenHeight, folder.make_folder("x"));
    // An empty display name counts as a server that did not start. The log's text becomes the
    // failure message, because the folder is gone once the test ends.
    ASSERT_FALSE(x->display().empty()) << file_bytes(folder.path() / "x" / "xvfb.log");
    ASSERT_TRUE(x->start_window_manager()) << file_bytes(folder.path() / "x" / "openbox.log");
  }

  TempFolder folder;
  std::unique_ptr<XServer> x;
};

TEST_P(ExhibitionLoop, FillsTheScreenAndEndsOnlyByItsKeyOrASignal) {
  ChildOptions options;
  options.directory = folder.path();
  options.stderr_file = folder.path() / "stderr.txt";
  options.environment = {{"DISPLAY", x->display()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt},
                         {"OUTRO_DISPLAY", std::nullopt},
                         {"OUTRO_RENDERER", "software"},
                         {"OUTRO_HOLD", std::nullopt},
                         {"OUTRO_LOOP", "1"},
                         {"OUTRO_SPEED", "max"}};
  // In sanitized runs the leak sanitizer's list of suppressed system-library leaks is no message of outro's.
  if (const char* lsan = std::getenv("LSAN_OPTIONS"))
    options.environment["LSAN_OPTIONS"] = std::string(lsan) + ":print_suppressions=0";
  ChildProcess outro({OUTRO_BINARY_DIR "/outro"}, options);
  const auto deadline = std::chrono::steady_clock::now() + kActionTimeout;
  bool full_screen = false;
  // Polls until the window has the screen's size. Checking that the child still runs ends the loop
  // at once when it exits early, instead of after the full 15 seconds.
  while (!full_screen && std::chrono::steady_clock::now() < deadline && outro.running()) {
    // A capture can come back empty, which counts as not yet full screen and leads to another try
    // 20 ms later.
    const auto shot = x->capture("outro");
    full_screen = shot && shot->width == kScreenWidth && shot->height == kScreenHeight;
    if (!full_screen) std::this_thread::sleep_for(20ms);
  }
  // The ending is sent only after full screen has been seen, so the test covers leaving a running
  // show and not an interrupted start.
  ASSERT_TRUE(full_screen) << file_bytes(folder.path() / "stderr.txt");
  switch (GetParam()) {
    case Ending::f10: ASSERT_TRUE(x->press_keys("outro", {"F10"})); break;
    case Ending::sigint: outro.send_signal(SIGINT); break;
    case Ending::sigterm: outro.send_signal(SIGTERM); break;
  }
  // This wait has its own 15 seconds on top of those spent on reaching full screen, so one case
  // can take about 30 seconds. The status must be 0 for the signals too, so a child killed by the
  // default action of SIGINT or SIGTERM fails here.
  EXPECT_EQ(outro.wait_for_exit(kActionTimeout), 0);
  EXPECT_EQ(file_bytes(folder.path() / "stderr.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, ExhibitionLoop, ::testing::Values(Ending::f10, Ending::sigint, Ending::sigterm),
                         [](const auto& info) {
                           switch (info.param) {
                             case Ending::f10: return "F10";
                             case Ending::sigint: return "Sigint";
                             // Leaves the switch for the return below it, so that every path
                             // through the lambda returns a name.
                             case Ending::sigterm: break;
                           }
                           return "Sigterm";
                         });

}  // namespace
}  // namespace outro
