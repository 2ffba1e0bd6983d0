// End to end with the screensaver daemon itself (xscreensaver) on a private X server: outro --root
// as its only saver, activated, its picture read from the screen, deactivated, and gone with the
// deactivation (the time that took is recorded, not asserted: its figure is in docs/performance.md).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "pipeline/scale_rule.h"
#include "reference_pictures.h"
#include "saver_window.h"
#include "temp_folder.h"
#include "x_display.h"

namespace outro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::file_bytes;
using testing::RgbPicture;

constexpr std::uint32_t kStartTicks = 1000;
constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr auto kShowTimeout = 90s;
constexpr auto kActionTimeout = 15s;
// The daemon does not run its programs as root: as root, the test runs it as this user.
constexpr uid_t kNobody = 65534;

// Whether `shot` shows `frame` filling `place` by the default scale rule (each pixel the area mean
// of the native pixels it covers), black around it.
bool shows_in(const RgbPicture& shot, const IndexedFrame& frame, const PixelRect& place) {
  return testing::shows_area_means([&](int x, int y) { return shot.at(x, y); }, shot.width, shot.height, frame, place.x,
                                   place.y, place.width, place.height);
}

// The process ids of the program `saver` on `display` (the daemon names its screen too: ":N.0").
std::vector<pid_t> savers_on(const fs::path& saver, const std::string& display) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) != saver) continue;
    const std::string environment = file_bytes(entry.path() / "environ");
    const std::string variable = std::string("DISPLAY=") + display;
    const bool on_display =
        environment.find(variable + '\0') != std::string::npos || environment.find(variable + '.') != std::string::npos;
    if (!on_display) continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// Whether process `pid` still runs: it exists and has not exited (the daemon reaps its programs in
// its own time).
bool runs(pid_t pid) {
  const std::string stat = file_bytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z' &&
         stat[name_end + 2] != 'X';
}

class ScreensaverDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xscreensaver", "xscreensaver-command", "setpriv"})
      if (!testing::program_installed(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
    // The daemon's user must reach its home, the credits and the program: a copy of it, since the
    // build may be in a folder that only its owner can enter (root's home).
    ::chmod(folder.path().c_str(), 0755);
    saver = folder.make_folder("bin") / "outro";
    fs::copy_file(OUTRO_BINARY_DIR "/outro", saver);
    home = folder.make_folder("home");
    credits = folder.make_folder("credits");
    folder.write("credits/surpri~1.txt", "first\r\nsecond\r\nthird\r\n");
    folder.write("home/.xscreensaver",
                 "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
                 "timeout: 0:30:00\nprograms: " +
                     saver.string() + " --root \\n\n");
    if (::getuid() == 0) {
      for (const fs::path& path : {home, home / ".xscreensaver"})
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
    x = std::make_unique<testing::XServer>(kScreenWidth, kScreenHeight, folder.make_folder("x"));
    ASSERT_FALSE(x->display().empty()) << file_bytes(folder.path() / "x" / "xvfb.log");
  }

  // The daemon's own programs, as its user.
  std::vector<std::string> as_daemon_user(std::vector<std::string> argv) const {
    if (::getuid() != 0) return argv;
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return argv;
  }
  ChildOptions daemon_options(const std::string& log) const {
    ChildOptions options;
    options.directory = home;
    options.stderr_file = folder.path() / log;
    // What the daemon's programs inherit: the display, and outro's settings.
    options.environment = {{"HOME", home.string()},
                           {"DISPLAY", x->display()},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt},
                           {"OUTRO_CREDITS", credits.string()},
                           {"OUTRO_START_TICKS", std::to_string(kStartTicks)},
                           {"OUTRO_SPEED", "max"},
                           {"OUTRO_RENDERER", std::nullopt},
                           {"XSCREENSAVER_WINDOW", std::nullopt}};
    return options;
  }
  // Runs xscreensaver-command with `command` until the daemon takes it.
  bool command(const std::string& what) const {
    const auto deadline = std::chrono::steady_clock::now() + kActionTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (testing::run_to_end(as_daemon_user({"xscreensaver-command", what}), daemon_options("command.log"),
                              kActionTimeout) == 0)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  testing::TempFolder folder;
  fs::path saver, home, credits;
  std::unique_ptr<testing::XServer> x;
};

TEST_F(ScreensaverDaemon, ShowsTheShowAsItsOnlySaverAndEndsWithTheDeactivation) {
  const IndexedFrame credits_list = testing::credits_snapshot(credits, kStartTicks);
  ChildProcess daemon(as_daemon_user({"xscreensaver", "-no-splash", "-verbose"}), daemon_options("daemon.log"));
  ASSERT_NE(daemon.pid(), 0);
  ASSERT_TRUE(command("-activate")) << file_bytes(folder.path() / "daemon.log");

  // The daemon's window covers the screen; outro puts the 4:3 picture in it, centred.
  const PixelRect place = picture_place(kScreenWidth, kScreenHeight, ScaleRule::fit);
  const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline && daemon.running()) {
    shown = shows_in(testing::screen_picture(x->display()), credits_list, place);
    if (!shown) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(shown) << "the credits list never showed; the daemon said: " << file_bytes(folder.path() / "daemon.log");
  const std::vector<pid_t> savers = savers_on(saver, x->display());
  ASSERT_EQ(savers.size(), 1u);

  ASSERT_TRUE(command("-deactivate"));
  const auto deactivated = std::chrono::steady_clock::now();
  while (runs(savers[0]) && std::chrono::steady_clock::now() < deactivated + kActionTimeout)
    std::this_thread::sleep_for(5ms);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - deactivated);
  EXPECT_FALSE(runs(savers[0])) << "outro outlived the deactivation by " << took.count() << " ms";
  RecordProperty("gone_ms", static_cast<int>(took.count()));
  daemon.send_signal(SIGTERM);
  EXPECT_TRUE(daemon.wait_for_exit(kActionTimeout));
}

}  // namespace
}  // namespace outro
