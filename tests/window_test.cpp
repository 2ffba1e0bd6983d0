// The real outro program in a window on a private X server (Xvfb): screenshots of the window at
// known moments against the same moments of an off-screen run, the end of the show, Ctrl+Break and
// the keys that must do nothing, the ways a person ends it early, and the message without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "address_sanitizer.h"
#include "child_process.h"
#include "credits_fifo.h"
#include "offscreen/virtual_front_end.h"
#include "own_code_floor.h"
#include "pipeline/scale_rule.h"
#include "platform/video_decoding.h"
#include "reference_pictures.h"
#include "show/show.h"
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
using testing::TempFolder;
using testing::XServer;

constexpr const char* kWindowTitle = "outro";
constexpr const char* kStartTicks = "1000";
constexpr const char* kCredits = "first\r\nsecond\r\nthird\r\n";
// On a 1600x1200 screen without panels the window opens at twice 640x480.
constexpr int kScreenWidth = 1600, kScreenHeight = 1200;
constexpr int kWindowWidth = 1280, kWindowHeight = 960;
// The whole show lasts about 21 s (its pauses); every wait allows for a slow, loaded machine.
constexpr auto kShowTimeout = 90s;
constexpr auto kActionTimeout = 15s;

// Where a picture is expected in a screenshot.
struct Place {
  int x, y, width, height;
};

// Whether the screenshot shows `frame` filling `place` as the default scale rule draws it, each
// pixel the area mean of the native pixels it covers, with black everywhere else.
bool shows(const RgbPicture& shot, const IndexedFrame& frame, const Place& place) {
  return testing::shows_area_means([&](int x, int y) { return shot.at(x, y); }, shot.width, shot.height, frame, place.x,
                                   place.y, place.width, place.height);
}

// Where the default scale rule puts the picture in a screenshot of width x height.
Place fitted_place(int width, int height) {
  const PixelRect place = picture_place(width, height, ScaleRule::fit);
  return {place.x, place.y, place.width, place.height};
}

// The same show off-screen: the picture at the start of every pause, by scene, and the final screen.
struct ReferenceShow : testing::ShowPictures {
  explicit ReferenceShow(const fs::path& credits_directory)
      : ShowPictures(testing::show_pictures(credits_directory, static_cast<std::uint32_t>(std::stoul(kStartTicks)))) {}
};

class WindowShow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwd", "xdotool"})
      if (!testing::program_installed(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
    show_folder = folder.make_folder("show");
    folder.write("show/surpri~1.txt", kCredits);
    x = std::make_unique<XServer>(kScreenWidth, kScreenHeight, folder.make_folder("x"));
    ASSERT_FALSE(x->display().empty()) << file_bytes(folder.path() / "x" / "xvfb.log");
  }

  // The options outro starts with: in the show folder on the private display, drawing at once,
  // from a fixed tick, with `limits` (ChildOptions' address space and open files) as its own.
  ChildOptions start_options(std::map<std::string, std::optional<std::string>> settings = {},
                             ChildOptions limits = {}) const {
    ChildOptions options;
    options.address_space_bytes = limits.address_space_bytes;
    options.open_files = limits.open_files;
    options.directory = show_folder;
    options.stdout_file = folder.path() / "stdout.txt";
    options.stderr_file = folder.path() / "stderr.txt";
    options.environment = {{"DISPLAY", x->display()},     {"WAYLAND_DISPLAY", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt}, {"OUTRO_DISPLAY", std::nullopt},
                           {"OUTRO_HOLD", std::nullopt},  {"OUTRO_START_TICKS", kStartTicks},
                           {"OUTRO_SPEED", "max"}};
    for (auto& [name, value] : settings) options.environment[name] = value;
    // In sanitized runs the leak sanitizer's list of suppressed system-library leaks is no message of outro's.
    if (const char* lsan = std::getenv("LSAN_OPTIONS"))
      options.environment["LSAN_OPTIONS"] = std::string(lsan) + ":print_suppressions=0";
    return options;
  }
  void start(std::map<std::string, std::optional<std::string>> settings = {}, ChildOptions limits = {}) {
    outro = std::make_unique<ChildProcess>(std::vector<std::string>{OUTRO_BINARY_DIR "/outro"},
                                           start_options(std::move(settings), limits));
    ASSERT_NE(outro->pid(), 0);
  }

  std::string errors() const { return file_bytes(folder.path() / "stderr.txt"); }
  // What the test saw last, for failure messages.
  std::string last_seen() {
    const auto status = outro->wait_for_exit(0ms);
    return "last screenshot " + std::to_string(last_shot.width) + "x" + std::to_string(last_shot.height) +
           (status ? ", outro ended with status " + std::to_string(*status) : ", outro running") +
           ", its standard error: \"" + errors() + "\"";
  }

  // Takes screenshots until one satisfies `wanted` or the program ends or `timeout` passes.
  bool wait_for_screen(const std::function<bool(const RgbPicture&)>& wanted, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && outro->running()) {
      if (const auto shot = x->capture(kWindowTitle)) {
        last_shot = *shot;
        if (wanted(*shot)) return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  bool wait_for_window() {
    return wait_for_screen([](const RgbPicture&) { return true; }, kActionTimeout);
  }
  // A screenshot showing one of `frames` at the full size of the window as it opened.
  static bool shows_one_of(const RgbPicture& shot, const std::vector<IndexedFrame>& frames) {
    if (shot.width != kWindowWidth || shot.height != kWindowHeight) return false;
    for (const IndexedFrame& frame : frames)
      if (shows(shot, frame, Place{0, 0, kWindowWidth, kWindowHeight})) return true;
    return false;
  }
  // Index of the first of `frames` that the screenshot shows where the window puts its picture
  // (pictures alike share the first index).
  static std::optional<std::size_t> shown_frame(const RgbPicture& shot, const std::vector<IndexedFrame>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (shows(shot, frames[i], fitted_place(shot.width, shot.height))) return i;
    return std::nullopt;
  }
  // Waits until the window has changed twice between pictures that `picture_of` tells apart (and
  // does not reject): proof that the program went on drawing, and so reading keys, after the keys
  // sent before the call.
  bool wait_until_drawing_goes_on(const std::function<std::optional<std::size_t>(const RgbPicture&)>& picture_of) {
    std::optional<std::size_t> last;
    int changes = 0;
    return wait_for_screen(
        [&](const RgbPicture& shot) {
          const auto now = picture_of(shot);
          if (now && last && *now != *last) ++changes;
          if (now) last = now;
          return changes >= 2;
        },
        kActionTimeout);
  }

  TempFolder folder;
  fs::path show_folder;
  std::unique_ptr<XServer> x;
  std::unique_ptr<ChildProcess> outro;
  RgbPicture last_shot;
};

// Both ways to the screen, OpenGL and the window surface, show the same pictures.
class WindowRenderers : public WindowShow, public ::testing::WithParamInterface<const char*> {
 protected:
  void start_drawing(std::map<std::string, std::optional<std::string>> settings = {}) {
    settings["OUTRO_RENDERER"] = GetParam();
    start(std::move(settings));
  }
};

TEST_P(WindowRenderers, ShowsEveryModeScaledInTheSameWindowAndEndsAfterTheShowWithoutHold) {
  start_drawing({{"OUTRO_HOLD", "0"}});
  const ReferenceShow reference(show_folder);
  ASSERT_TRUE(wait_for_window());
  EXPECT_EQ(last_shot.width, kWindowWidth);
  EXPECT_EQ(last_shot.height, kWindowHeight);

  // 640x480 at twice its size: the credits list during the 2 s pause after its last entry.
  const std::vector<IndexedFrame> credits_end = {reference.pauses.at("credits").back()};
  EXPECT_TRUE(wait_for_screen([&](const RgbPicture& shot) { return shows_one_of(shot, credits_end); }, kShowTimeout))
      << "the end of the credits list never showed";
  // 320x200 at 4 x 4.8: the globes, each held for half a second.
  const std::vector<IndexedFrame>& globes = reference.pauses.at("globes");
  ASSERT_EQ(globes.size(), 5u);
  EXPECT_TRUE(wait_for_screen([&](const RgbPicture& shot) { return shows_one_of(shot, globes); }, kShowTimeout))
      << "no globe picture showed";

  EXPECT_EQ(outro->wait_for_exit(kShowTimeout), 0);
  EXPECT_EQ(errors(), "");
}

TEST_P(WindowRenderers, HoldsTheFinalScreenWithTheCursorBlinkingUntilAKeyWhileHostKeysPassItBy) {
  start_drawing();
  const ReferenceShow reference(show_folder);
  ASSERT_TRUE(wait_for_window());

  // "POWER FAILURE..." (720x400 text scaled to 1280x960), the cursor seen both on and off.
  bool cursor_on_seen = false, cursor_off_seen = false;
  EXPECT_TRUE(wait_for_screen(
      [&](const RgbPicture& shot) {
        cursor_on_seen |= shows_one_of(shot, {reference.final_cursor_on});
        cursor_off_seen |= shows_one_of(shot, {reference.final_cursor_off});
        return cursor_on_seen && cursor_off_seen;
      },
      kShowTimeout))
      << "cursor on seen: " << cursor_on_seen << ", off seen: " << cursor_off_seen;

  // The screenshot key: a PNG of the text screen at its own 720x400 in the current folder.
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"F12"}));
  const auto deadline = std::chrono::steady_clock::now() + kActionTimeout;
  while (errors().find(".png") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::vector<fs::path> pngs;
  for (const auto& entry : fs::directory_iterator(show_folder))
    if (entry.path().extension() == ".png") pngs.push_back(entry.path());
  ASSERT_EQ(pngs.size(), 1u) << errors();
  EXPECT_EQ(errors(), "outro: screenshot written to " + pngs[0].string() + "\n");
  const std::string png = file_bytes(pngs[0]);
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(12, 12), std::string("IHDR\0\0\x02\xd0\0\0\x01\x90", 12)) << "not a 720x400 PNG";

  // Resized by the user to one pixel high (black, no picture fits) and then larger: the picture
  // fills the largest 4:3 box, centred between black borders.
  const auto resize = [&](const char* width, const char* height) {
    return x->xdotool(
        {"search", "--name", "^outro$", "windowmove", "--sync", "0", "0", "windowsize", "--sync", width, height});
  };
  ASSERT_TRUE(resize("640", "1"));
  EXPECT_TRUE(
      wait_for_screen([](const RgbPicture& shot) { return shot.width == 640 && shot.height == 1; }, kActionTimeout))
      << last_seen();
  ASSERT_TRUE(resize("1500", "1000"));
  const std::vector<IndexedFrame> final_screen = {reference.final_cursor_on, reference.final_cursor_off};
  EXPECT_TRUE(wait_for_screen(
      [&](const RgbPicture& shot) {
        if (shot.width != 1500 || shot.height != 1000) return false;
        for (const IndexedFrame& frame : final_screen)
          if (shows(shot, frame, fitted_place(1500, 1000))) return true;
        return false;
      },
      kActionTimeout));

  // Full-screen toggles and the screenshot key belong to the host: the hold goes on.
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"F11", "F11", "alt+Return", "alt+Return", "Shift_L", "Control_L"}));
  if (std::string_view(GetParam()) == "software") {
    // (Without a window manager the toggles may leave the picture elsewhere: any change will do.)
    EXPECT_TRUE(wait_until_drawing_goes_on([](const RgbPicture& shot) {
      return std::hash<std::string_view>{}({reinterpret_cast<const char*>(shot.rgb.data()), shot.rgb.size()});
    })) << "the cursor stopped blinking";
  } else {
    // Without a window manager, SDL's OpenGL drawable on Xvfb stops showing after a full-screen
    // toggle, so the window is asked for a second screenshot: handled after the keys before it, it
    // shows they all were taken by the window and none reached the show.
    ASSERT_TRUE(x->press_keys(kWindowTitle, {"F12"}));
    const auto second_deadline = std::chrono::steady_clock::now() + kActionTimeout;
    const auto screenshots = [&] {
      const std::string text = errors();
      std::size_t count = 0;
      for (std::size_t at = text.find(".png"); at != std::string::npos; at = text.find(".png", at + 1)) ++count;
      return count;
    };
    while (screenshots() < 2 && std::chrono::steady_clock::now() < second_deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(screenshots(), 2u) << errors();
  }
  EXPECT_TRUE(outro->running());
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"space"}));
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0);
}

// F9 on the held final screen: the monitor look comes and goes, and without it both cursor phases
// show sharp again, drawn the way small changes are (for the GPU under Xvfb, straight into the window).
TEST_P(WindowRenderers, F9SwitchesTheMonitorLookOnAndOffOverTheBlinkingHeldScreen) {
  start_drawing();
  const ReferenceShow reference(show_folder);
  const std::vector<IndexedFrame> sharp = {reference.final_cursor_on, reference.final_cursor_off};
  const auto both_phases_seen = [&] {
    bool on = false, off = false;
    return wait_for_screen(
        [&](const RgbPicture& shot) {
          on |= shows_one_of(shot, {reference.final_cursor_on});
          off |= shows_one_of(shot, {reference.final_cursor_off});
          return on && off;
        },
        kShowTimeout);
  };
  ASSERT_TRUE(both_phases_seen()) << last_seen();
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"F9"}));
  EXPECT_TRUE(wait_for_screen(
      [&](const RgbPicture& shot) { return shot.width == kWindowWidth && !shows_one_of(shot, sharp); }, kActionTimeout))
      << "the monitor look never showed";
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"F9"}));
  EXPECT_TRUE(both_phases_seen()) << "the sharp blinking screen never came back";
  EXPECT_TRUE(outro->running()) << "F9 reached the show";
}

INSTANTIATE_TEST_SUITE_P(OpenGlAndSurface, WindowRenderers, ::testing::Values("gpu", "software"),
                         [](const auto& info) { return std::string(info.param); });

// Whether the running program has an OpenGL library mapped.
bool maps_opengl(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libGLX") != std::string::npos || line.find("libEGL") != std::string::npos ||
        line.find("_dri.so") != std::string::npos)
      return true;
  return false;
}

// Xvfb renders OpenGL in software only: by default the window reaches it without loading OpenGL.
TEST_F(WindowShow, OnXvfbLoadsOpenGlOnlyWhenTheGpuIsAskedFor) {
  const struct {
    std::optional<std::string> renderer;
    bool opengl;
  } cases[] = {{std::nullopt, false}, {"software", false}, {"gpu", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renderer.value_or("unset"));
    start({{"OUTRO_RENDERER", c.renderer}});
    ASSERT_TRUE(wait_for_window());
    // Sanitized runs name SDL's own software renderer (SDL_RENDER_DRIVER), which needs no OpenGL.
    EXPECT_EQ(maps_opengl(outro->pid()), c.opengl && !std::getenv("SDL_RENDER_DRIVER"));
    outro->send_signal(SIGTERM);
    EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0);
  }
}

// Full screen is the window manager's business on X11, so this test runs one.
TEST_P(WindowRenderers, F11AndAltEnterToggleFullScreenAroundTheSamePicture) {
  if (!testing::program_installed("openbox"))
    GTEST_SKIP() << "openbox is not installed (scripts/setup/setup-debian.sh)";
  ASSERT_TRUE(x->start_window_manager());
  fs::remove(show_folder / "surpri~1.txt");  // the error report: a final screen at once
  start_drawing();
  const ReferenceShow reference(show_folder);
  const std::vector<IndexedFrame> report = {reference.final_cursor_on, reference.final_cursor_off};
  ASSERT_TRUE(wait_for_screen([&](const RgbPicture& shot) { return shows_one_of(shot, report); }, kShowTimeout))
      << last_seen();

  const auto full_screen = [&](const RgbPicture& shot) {
    if (shot.width != kScreenWidth || shot.height != kScreenHeight) return false;
    for (const IndexedFrame& frame : report)
      if (shows(shot, frame, fitted_place(kScreenWidth, kScreenHeight))) return true;
    return false;
  };
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"F11"}));
  EXPECT_TRUE(wait_for_screen(full_screen, kActionTimeout)) << last_seen();
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"alt+Return"}));
  EXPECT_TRUE(wait_for_screen([&](const RgbPicture& shot) { return shows_one_of(shot, report); }, kActionTimeout))
      << last_seen();
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"alt+KP_Enter"}));
  EXPECT_TRUE(wait_for_screen(full_screen, kActionTimeout)) << last_seen();

  EXPECT_TRUE(outro->running()) << "a full-screen key reached the show";
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"space"}));
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 53);
}

// Ctrl+Break during the detuning bar ends the show at the bar's next character, and the program with
// it, although the final screen is held after a show that runs to its end; the other keys, Ctrl+C
// and the break keys alone or with Shift or Alt among them, change nothing.
class WindowBreakKey : public WindowShow, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowBreakKey, EndsTheShowAtItsNextTextAndThenTheProgramWhileOtherKeysDoNothing) {
  start();
  const ReferenceShow reference(show_folder);
  ASSERT_TRUE(wait_for_screen(
      [&](const RgbPicture& shot) { return shows_one_of(shot, reference.pauses.at("detuning")); }, kShowTimeout))
      << "the detuning bar never showed";
  ASSERT_TRUE(x->press_keys(kWindowTitle, {"ctrl+c", "a", "Return", "Escape", "Pause", "Scroll_Lock",
                                           "shift+ctrl+Pause", "alt+ctrl+Scroll_Lock"}));
  // A break would have ended the show at its next character: the bar must go on flashing.
  ASSERT_TRUE(wait_until_drawing_goes_on(
      [&](const RgbPicture& shot) { return shown_frame(shot, reference.pauses.at("detuning")); }))
      << "a key other than Ctrl+Break ended the show";
  ASSERT_TRUE(x->press_keys(kWindowTitle, {GetParam()}));
  // Without the break the show would run for 13 s more.
  EXPECT_EQ(outro->wait_for_exit(10s), 0);
  EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(PauseAndScrollLock, WindowBreakKey, ::testing::Values("ctrl+Pause", "ctrl+Scroll_Lock"),
                         [](const auto& info) { return info.index == 0 ? "CtrlPause" : "CtrlScrollLock"; });

enum class Ending { sigterm, sigint, close_button };

class WindowEnding : public WindowShow, public ::testing::WithParamInterface<Ending> {};

// The show would run on and then hold its last screen: only the host's request ends it.
TEST_P(WindowEnding, EndsTheProgramAtOnceWithStatusZero) {
  start();
  ASSERT_TRUE(wait_for_window());
  switch (GetParam()) {
    case Ending::sigterm: outro->send_signal(SIGTERM); break;
    case Ending::sigint: outro->send_signal(SIGINT); break;
    case Ending::close_button: ASSERT_TRUE(x->request_close(kWindowTitle)); break;
  }
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0);
  EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(HostRequests, WindowEnding,
                         ::testing::Values(Ending::sigterm, Ending::sigint, Ending::close_button),
                         [](const auto& info) {
                           switch (info.param) {
                             case Ending::sigterm: return "Sigterm";
                             case Ending::sigint: return "Sigint";
                             case Ending::close_button: break;
                           }
                           return "CloseButton";
                         });

// Without a session bus, the window starts none: libdbus would autolaunch one for SDL's D-Bus
// calls on the X display, a dbus-daemon and an unmapped helper window that outlive the program.
TEST_F(WindowShow, StartsNoSessionBusWhereThereIsNone) {
  if (!testing::program_installed("dbus-launch"))
    GTEST_SKIP() << "dbus-launch (dbus-x11), which autolaunches, is not installed";
  start({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
  ASSERT_TRUE(wait_for_window()) << last_seen();
  outro->send_signal(SIGTERM);
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0);
  EXPECT_EQ(x->top_level_window_count(), 0) << "a window outlived outro: a session bus's helper";
}

// A window that never comes up and credits that never come: SIGTERM and SIGINT still end the
// program at once, with status 0 as they do during the show.
TEST_F(WindowShow, EndingSignalsAreSeenWhileTheWindowIsNeverMappedOrTheCreditsNeverCome) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    {
      testing::NeverMappingWindowManager window_manager(x->display());
      ASSERT_TRUE(window_manager.running());
      start();
      ASSERT_TRUE(window_manager.wait_for_map_request(kActionTimeout)) << last_seen();
      outro->send_signal(signal);
      EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0) << "waiting for the window to be mapped";
    }
    {
      fs::remove(show_folder / "surpri~1.txt");
      testing::CreditsFifo fifo(show_folder, kCredits);
      start();
      const auto deadline = std::chrono::steady_clock::now() + kActionTimeout;
      while (!fifo.opened_by(outro->pid(), OUTRO_BINARY_DIR "/outro") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      outro->send_signal(signal);
      EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0) << "waiting for the credits";
      fifo.release();
      fs::remove(show_folder / "surpri~1.txt");
      folder.write("show/surpri~1.txt", kCredits);
    }
    EXPECT_EQ(errors(), "");
  }
}

// Under an address-space limit the window's start ends with "out of memory" and status 7, or the
// show goes on (SIGTERM then ends it with 0): never a signal or Xlib's own lines. Every half MiB
// from the least limit that outro's own code runs in up to the first that lets the show run.
TEST_F(WindowShow, AnAddressSpaceLimitEndsTheStartWithOneLineAndStatus7OrLetsTheShowRun) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const std::uint64_t least = testing::least_address_space_for_outros_code(start_options(), folder.path());
  ASSERT_NE(least, 0u) << "outro's own code did not run under 1 GiB";
  bool shown = false;
  for (const std::uint64_t bytes : testing::limits_from(least)) {
    SCOPED_TRACE(testing::limit_shown(bytes, least));
    ChildOptions limit;
    limit.address_space_bytes = bytes;
    start({}, limit);
    shown = wait_for_window();
    if (shown) {
      outro->send_signal(SIGTERM);
      EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 0) << errors();
      EXPECT_EQ(errors(), "");
      break;
    }
    ASSERT_EQ(outro->wait_for_exit(kActionTimeout), 7) << errors();
    ASSERT_EQ(errors(), "outro: out of memory\n");
  }
  EXPECT_TRUE(shown) << "no limit up to " << testing::limit_shown(testing::limits_from(least).back(), least)
                     << " let the show run";
}

// Too few files allowed to open a connection: the limit is named, not the display.
TEST_F(WindowShow, TooFewFilesToReachTheDisplayAreNamedAsTheCause) {
  // The sanitizers' own checks open pipes (their memory probe, their symbolizer) and fail for want of
  // files themselves.
  if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizers need more open files than the limit leaves";
  for (const int files : {4, 6}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    ChildOptions limit;
    limit.open_files = static_cast<std::uint64_t>(files);
    start({{"OUTRO_DISPLAY", "window"}}, limit);
    EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 2);
    EXPECT_TRUE(errors().find("too few files may be open to reach a desktop (ulimit -n is " + std::to_string(files) +
                              ")") != std::string::npos ||
                errors().find("Too many open files") != std::string::npos)
        << errors();
    EXPECT_EQ(errors().find("cannot be reached"), std::string::npos) << errors();
  }
}

// The X server's end and a window destroyed by another client each end the program with one line
// and status 69; Xlib's own handlers print several lines and exit with 1.
TEST_F(WindowShow, LosingTheDisplayOrTheWindowEndsWithOneLineAndStatus69) {
  start();
  ASSERT_TRUE(wait_for_window());
  ASSERT_TRUE(x->destroy_window(kWindowTitle));
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 69);
  const std::string refused = errors();
  EXPECT_TRUE(
      refused.starts_with("outro: the X display " + x->display() + " refused a request of the window (BadWindow"))
      << refused;
  EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;

  start();
  ASSERT_TRUE(wait_for_window());
  x->kill();
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 69);
  EXPECT_EQ(errors(), "outro: lost the X display " + x->display() + " (its connection broke)\n");
}

// A run-time error stays readable in the window; closing it then ends the hold as a key does.
TEST_F(WindowShow, ClosingTheWindowAfterARunTimeErrorStillReportsTheError) {
  fs::remove(show_folder / "surpri~1.txt");
  start();
  const ReferenceShow reference(show_folder);
  const std::vector<IndexedFrame> report = {reference.final_cursor_on, reference.final_cursor_off};
  ASSERT_TRUE(wait_for_screen([&](const RgbPicture& shot) { return shows_one_of(shot, report); }, kShowTimeout))
      << "the error report never showed";
  ASSERT_TRUE(x->request_close(kWindowTitle));
  EXPECT_EQ(outro->wait_for_exit(kActionTimeout), 53);
  EXPECT_NE(errors().find("53"), std::string::npos) << errors();
}

TEST(WindowWithoutDisplay, SaysThatNoDisplayCanBeOpenedAndFailsWhenOutputIsNoTerminal) {
  struct Case {
    std::optional<std::string> outro_display;
    bool runtime_folder;  // XDG_RUNTIME_DIR set (to a folder without any Wayland desktop)
  };
  const Case cases[] = {{std::nullopt, false}, {std::nullopt, true}, {"window", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outro_display.value_or("(unset)") + (c.runtime_folder ? " with" : " without") +
                 " XDG_RUNTIME_DIR");
    TempFolder folder;
    folder.write("surpri~1.txt", kCredits);
    ChildOptions options;
    options.directory = folder.path();
    options.stdout_file = folder.path() / "stdout.txt";
    options.stderr_file = folder.path() / "stderr.txt";
    options.environment = {{"DISPLAY", std::nullopt},     {"WAYLAND_DISPLAY", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt}, {"OUTRO_DISPLAY", c.outro_display},
                           {"OUTRO_HOLD", "0"},           {"OUTRO_SPEED", "max"},
                           {"XDG_RUNTIME_DIR", std::nullopt}};
    if (c.runtime_folder) options.environment["XDG_RUNTIME_DIR"] = folder.make_folder("run").string();
    const auto status = testing::run_to_end({OUTRO_BINARY_DIR "/outro"}, options, kActionTimeout);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    const std::string errors = file_bytes(folder.path() / "stderr.txt");
    EXPECT_NE(errors.find("no display can be opened"), std::string::npos) << errors;
    EXPECT_NE(errors.find("OUTRO_DISPLAY=offscreen"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;
    EXPECT_EQ(file_bytes(folder.path() / "stdout.txt"), "");
  }
}

}  // namespace
}  // namespace outro
