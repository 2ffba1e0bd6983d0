// outro as a screensaver on a private X server: drawing into the daemon's window (named by
// XSCREENSAVER_WINDOW or --window-id) as the native snapshot shows it, following its size, ending
// quietly when it is destroyed or the process group is told to end, making no window of its own,
// reading no input and never holding the screensaver off over D-Bus; a bad window id refused.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "child_process.h"
#include "pipeline/scale_rule.h"
#include "reference_pictures.h"
#include "saver_window.h"
#include "temp_folder.h"
#include "x_display.h"

#include <X11/X.h>

namespace outro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::file_bytes;
using testing::RgbPicture;
using testing::SaverWindow;
using testing::TempFolder;
using testing::XServer;

constexpr std::uint32_t kStartTicks = 1000;
constexpr const char* kTitle = "the daemon's window";
constexpr auto kShowTimeout = 90s;
constexpr auto kActionTimeout = 15s;
// Input a screensaver must leave to the daemon: only one client may select button presses.
constexpr long kInputEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Whether `shot` shows `frame` filling `place` by the default scale rule (each pixel the area mean
// of the native pixels it covers), black around it.
bool shows_in(const RgbPicture& shot, const IndexedFrame& frame, const PixelRect& place) {
  return testing::shows_area_means([&](int x, int y) { return shot.at(x, y); }, shot.width, shot.height, frame, place.x,
                                   place.y, place.width, place.height);
}

// Whether anything but black is in the picture: the show has begun to draw.
bool drawn(const RgbPicture& shot) {
  return std::any_of(shot.rgb.begin(), shot.rgb.end(), [](std::uint8_t v) { return v != 0; });
}

enum class Naming { environment, option };

class Screensaver : public ::testing::TestWithParam<Naming> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "setsid"})
      if (!testing::program_installed(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
    credits = folder.make_folder("credits");
    folder.write("credits/surpri~1.txt", "first\r\nsecond\r\nthird\r\n");
    x = std::make_unique<XServer>(1024, 768, folder.make_folder("x"));
    ASSERT_FALSE(x->display().empty()) << file_bytes(folder.path() / "x" / "xvfb.log");
    window = std::make_unique<SaverWindow>(x->display(), 640, 480, kTitle);
    ASSERT_TRUE(window->valid());
  }

  // Starts outro as the daemon does, in a process group of its own, from a folder without credits.
  void start(std::map<std::string, std::optional<std::string>> settings = {},
             std::optional<std::uint32_t> window_id = std::nullopt) {
    const std::uint32_t id = window_id.value_or(window->id());
    std::vector<std::string> argv = {"setsid", OUTRO_BINARY_DIR "/outro", "-root"};
    ChildOptions options;
    options.directory = folder.make_folder("elsewhere");
    options.stdout_file = folder.path() / "stdout.txt";
    options.stderr_file = folder.path() / "stderr.txt";
    options.environment = {{"DISPLAY", x->display()},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt},
                           {"OUTRO_DISPLAY", std::nullopt},
                           {"OUTRO_LOOP", std::nullopt},
                           {"OUTRO_RENDERER", std::nullopt},
                           {"OUTRO_START_TICKS", std::to_string(kStartTicks)},
                           {"OUTRO_SPEED", "max"},
                           {"OUTRO_CREDITS", credits.string()},
                           {"XSCREENSAVER_WINDOW", std::nullopt}};
    if (GetParam() == Naming::environment) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(id));
      options.environment["XSCREENSAVER_WINDOW"] = hex;
    } else {
      // The settings preview names the window on the command line; it wins over the variable.
      options.environment["XSCREENSAVER_WINDOW"] = "0x1";
      argv.insert(argv.end(), {"--window-id", std::to_string(id)});
    }
    for (auto& [name, value] : settings) options.environment[name] = value;
    if (const char* lsan = std::getenv("LSAN_OPTIONS"))
      options.environment["LSAN_OPTIONS"] = std::string(lsan) + ":print_suppressions=0";
    outro = std::make_unique<ChildProcess>(argv, options);
    ASSERT_NE(outro->pid(), 0);
  }

  std::string errors() const { return file_bytes(folder.path() / "stderr.txt"); }

  // Reads the window back until `wanted` holds, outro ends or the time is up.
  bool wait_for_picture(const std::function<bool(const RgbPicture&)>& wanted, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && outro->running()) {
      if (wanted(window->picture())) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  bool wait_for_credits() {
    const auto [width, height] = window->size();
    const PixelRect place = picture_place(width, height, ScaleRule::fit);
    return wait_for_picture([&](const RgbPicture& shot) { return shows_in(shot, credits_list, place); }, kShowTimeout);
  }
  // How long outro takes to end after `ending`, when it does so within the action timeout.
  std::optional<std::chrono::milliseconds> time_to_exit(const std::function<void()>& ending, int& status) {
    const auto start_time = std::chrono::steady_clock::now();
    ending();
    const std::optional<int> exited = outro->wait_for_exit(kActionTimeout);
    if (!exited) return std::nullopt;
    status = *exited;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_time);
  }

  TempFolder folder;
  fs::path credits;
  std::unique_ptr<XServer> x;
  std::unique_ptr<SaverWindow> window;
  std::unique_ptr<ChildProcess> outro;
  IndexedFrame credits_list;
};

TEST_P(Screensaver, DrawsTheShowIntoTheDaemonsWindowAndFollowsItsSizeWithoutAWindowOfItsOwn) {
  const std::vector<std::uint32_t> windows_before = window->top_level_windows();
  credits_list = testing::credits_snapshot(credits, kStartTicks);
  ASSERT_EQ(credits_list.width, 640);
  start();
  ASSERT_TRUE(wait_for_credits()) << "the credits list never showed; standard error: " << errors();
  EXPECT_EQ(window->top_level_windows(), windows_before);
  EXPECT_EQ(window->selected_events() & kInputEvents, 0);
  EXPECT_EQ(window->title(), kTitle);

  // The settings preview's sizes: larger (the picture 4:3, centred) and as small as a thumbnail.
  window->resize(800, 600);
  EXPECT_TRUE(wait_for_credits()) << "no 4:3 picture at 800x600";
  window->resize(16, 12);
  EXPECT_TRUE(wait_for_picture([](const RgbPicture& shot) { return shot.width == 16; }, kActionTimeout));
  window->resize(640, 480);
  EXPECT_TRUE(wait_for_credits()) << "no picture at 640x480 again";
  EXPECT_EQ(window->size(), (std::pair{640, 480}));
  EXPECT_EQ(window->top_level_windows(), windows_before);
  EXPECT_EQ(errors(), "");
}

// An 8-bit PseudoColor screen: the daemon's window has the screen's indexed visual, whose pixels
// are colormap cells, not colours; the text screens' colours are shown exactly. OpenGL, which has
// no visual there, is refused naming GLX.
TEST_P(Screensaver, DrawsTheShowOnAnEightBitPseudoColorScreen) {
  window.reset();
  x = std::make_unique<XServer>(640, 480, folder.make_folder("x8"), 8);
  ASSERT_FALSE(x->display().empty()) << file_bytes(folder.path() / "x8" / "xvfb.log");
  window = std::make_unique<SaverWindow>(x->display(), 640, 480, kTitle);
  credits_list = testing::credits_snapshot(credits, kStartTicks);
  start();
  ASSERT_TRUE(wait_for_credits()) << "the credits list never showed; standard error: " << errors();
  kill(-outro->pid(), SIGTERM);
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0);
  EXPECT_EQ(errors(), "");

  start({{"OUTRO_RENDERER", "gpu"}});
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 2);
  EXPECT_TRUE(
      errors().starts_with("outro: cannot draw into the screensaver's window (SDL cannot draw into the window "))
      << errors();
  EXPECT_NE(errors().find("GLX"), std::string::npos) << errors();
}

TEST_P(Screensaver, EndsWithStatusZeroWhenTheWindowIsDestroyed) {
  start();
  ASSERT_TRUE(wait_for_picture(drawn, kShowTimeout)) << errors();
  int status = -1;
  const auto took = time_to_exit([&] { window->destroy(); }, status);
  ASSERT_TRUE(took) << "outro outlived its window";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors(), "");
  RecordProperty("exit_ms", static_cast<int>(took->count()));
}

TEST_P(Screensaver, EndsWithStatusZeroOnSigtermToItsProcessGroup) {
  start();
  ASSERT_TRUE(wait_for_picture(drawn, kShowTimeout)) << errors();
  int status = -1;
  const auto took = time_to_exit([&] { kill(-outro->pid(), SIGTERM); }, status);
  ASSERT_TRUE(took) << "outro did not end";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors(), "");
  RecordProperty("exit_ms", static_cast<int>(took->count()));
}

// A window that does not exist, or one that takes input and shows nothing (every drawing into it
// an X error, which would be taken for the window's end).
TEST_P(Screensaver, AWindowThatDoesNotExistOrShowsNothingIsRefusedWithOneLineAndStatus2) {
  const struct {
    std::uint32_t id;
    const char* line;
  } cases[] = {
      {window->id() + 0x100,
       "outro: cannot draw into the screensaver's window (there is no window 0x%x on the X display)\n"},
      {window->input_only_child(),
       "outro: cannot draw into the screensaver's window (the window 0x%x is an InputOnly window, which shows "
       "nothing)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    start({}, c.id);
    EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 2);
    char expected[200];
    std::snprintf(expected, sizeof expected, c.line, static_cast<unsigned>(c.id));
    EXPECT_EQ(errors(), expected);
  }
}

// A private session bus with a monitor of every message on it.
class SessionBus {
 public:
  explicit SessionBus(const fs::path& scratch) : scratch_(scratch) {
    ChildOptions options;
    options.stdout_file = scratch_ / "bus-address.txt";
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"}, options);
    if (!wait_for(options.stdout_file, "\n")) return;
    const std::string text = file_bytes(options.stdout_file);
    address_ = text.substr(0, text.find('\n'));
    ChildOptions watching;
    watching.stdout_file = scratch_ / "monitor.txt";
    monitor_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"dbus-monitor", "--address", address_}, watching);
    // The bus tells a monitor that it lost its name once it has become one.
    if (!wait_for(watching.stdout_file, "NameLost")) address_.clear();
  }

  const std::string& address() const { return address_; }
  // Waits until the monitor has seen `text`.
  bool seen(const std::string& text) const { return wait_for(scratch_ / "monitor.txt", text); }
  std::string messages() const { return file_bytes(scratch_ / "monitor.txt"); }

 private:
  static bool wait_for(const fs::path& file, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kActionTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (file_bytes(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  fs::path scratch_;
  std::unique_ptr<ChildProcess> daemon_, monitor_;
  std::string address_;
};

// SDL holds the screensaver off over D-Bus unless told not to: the exhibition loop wants that, the
// screensaver must never do it (the call reaches the daemon that runs it).
TEST_P(Screensaver, NeverAsksTheSessionBusToHoldTheScreensaverOffAsTheExhibitionLoopDoes) {
  for (const char* tool : {"dbus-daemon", "dbus-monitor"})
    if (!testing::program_installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
  const SessionBus bus(folder.make_folder("bus"));
  ASSERT_FALSE(bus.address().empty()) << "no private session bus";
  const std::string inhibit = "member=Inhibit";

  start({{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  // Drawn in the window: SDL's video, which would make the call, is up.
  ASSERT_TRUE(wait_for_picture(drawn, kShowTimeout)) << errors();
  int status = -1;
  ASSERT_TRUE(time_to_exit([&] { kill(-outro->pid(), SIGTERM); }, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bus.messages().find(inhibit), std::string::npos) << bus.messages();

  // The same display and bus: the exhibition loop's own window asks for it.
  ChildOptions options;
  options.directory = credits;
  options.environment = {{"DISPLAY", x->display()},
                         {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt},
                         {"OUTRO_DISPLAY", std::nullopt},
                         {"OUTRO_LOOP", "1"},
                         {"OUTRO_SPEED", "max"}};
  ChildProcess loop({OUTRO_BINARY_DIR "/outro"}, options);
  EXPECT_TRUE(bus.seen(inhibit)) << bus.messages();
  loop.send_signal(SIGTERM);
  EXPECT_EQ(loop.wait_for_exit(kActionTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowNamed, Screensaver, ::testing::Values(Naming::environment, Naming::option),
                         [](const auto& info) {
                           return info.param == Naming::environment ? "ByVariable" : "ByOption";
                         });

}  // namespace
}  // namespace outro
