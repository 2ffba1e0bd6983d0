// The window under weston's headless back end, a compositor without a seat: SDL 2.26's Wayland
// video crashes while it starts there, so outro never starts it on such a compositor. It shows the
// show on the X display where DISPLAY is set, else ends with one line and status 2.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <thread>

#include "child_process.h"
#include "temp_folder.h"
#include "test_label.h"
#include "x_display.h"

namespace outro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::file_bytes;

constexpr const char* kSocket = "outro-weston";
constexpr auto kStartTimeout = 60s;  // weston or the window on a slow, loaded machine

// Waits until `ready` holds or `timeout` passes.
template <typename Ready>
bool wait_until(Ready ready, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class WindowOnWeston : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::require_label(testing::TestLabel::live);
    for (const char* tool : {"weston", "Xvfb", "xwd"})
      if (!testing::program_installed(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/setup/setup-debian.sh)";
    ::chmod(runtime.c_str(), 0700);  // as a session's XDG_RUNTIME_DIR is
    folder.write("show/surpri~1.txt", "first\r\nsecond\r\n");
    ChildOptions options;
    options.stderr_file = folder.path() / "weston.err";
    options.environment = {
        {"XDG_RUNTIME_DIR", runtime.string()}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", std::nullopt}};
    weston = std::make_unique<ChildProcess>(
        std::vector<std::string>{"weston", "--backend=headless-backend.so", std::string("--socket=") + kSocket,
                                 "--no-config", "--idle-time=0", "--log=" + (folder.path() / "weston.log").string()},
        options);
    ASSERT_TRUE(wait_until([&] { return fs::exists(runtime / kSocket) || !weston->running(); }, kStartTimeout));
    ASSERT_TRUE(weston->running()) << file_bytes(folder.path() / "weston.log");
  }

  // outro started in the show folder on weston, with `display` as DISPLAY and `driver` as
  // SDL_VIDEODRIVER.
  std::unique_ptr<ChildProcess> start_outro(const std::optional<std::string>& display,
                                            const std::optional<std::string>& driver) {
    ChildOptions options;
    options.directory = show;
    options.stdout_file = folder.path() / "stdout.txt";
    options.stderr_file = folder.path() / "stderr.txt";
    options.environment = {{"XDG_RUNTIME_DIR", runtime.string()},
                           {"WAYLAND_DISPLAY", kSocket},
                           {"DISPLAY", display},
                           {"SDL_VIDEODRIVER", driver},
                           {"OUTRO_DISPLAY", std::nullopt},
                           {"OUTRO_HOLD", "0"},
                           {"OUTRO_SPEED", "max"}};
    return std::make_unique<ChildProcess>(std::vector<std::string>{OUTRO_BINARY_DIR "/outro"}, options);
  }

  std::string errors() const { return file_bytes(folder.path() / "stderr.txt"); }

  testing::TempFolder folder;
  fs::path runtime = folder.make_folder("run");
  fs::path show = folder.make_folder("show");
  std::unique_ptr<ChildProcess> weston;
};

TEST_F(WindowOnWeston, WithoutAnXDisplayEndsWithOneLineNamingTheMissingSeat) {
  for (const std::optional<std::string>& driver : {std::optional<std::string>("wayland"), {}}) {
    SCOPED_TRACE("SDL_VIDEODRIVER " + driver.value_or("unset"));
    const auto status = start_outro(std::nullopt, driver)->wait_for_exit(kStartTimeout);
    EXPECT_EQ(status, 2) << errors();
    const std::string line = errors();
    EXPECT_TRUE(line.starts_with("outro: cannot show the show here (no display can be opened: the Wayland compositor " +
                                 std::string(kSocket) + " offers no wl_seat (a seat: keyboard and pointer)"))
        << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST_F(WindowOnWeston, WithAnXDisplayShowsTheWindowThere) {
  testing::XServer x(800, 600, folder.make_folder("x"));
  ASSERT_FALSE(x.display().empty());
  const std::unique_ptr<ChildProcess> outro = start_outro(x.display(), "wayland");
  EXPECT_TRUE(wait_until([&] { return x.capture("outro").has_value() || !outro->running(); }, kStartTimeout));
  EXPECT_TRUE(outro->running()) << errors();
  outro->send_signal(SIGTERM);
  EXPECT_EQ(outro->wait_for_exit(kStartTimeout), 0) << errors();
}

}  // namespace
}  // namespace outro
