// outro-render under address-space limits from the smallest it can start in to more than its
// credits need, for each kind of output: every run ends with one standard-error line and status 7
// (the show's error or the host's "out of memory"), or 2 when ffmpeg cannot start in the limit;
// never with a signal. Afterwards an output is whole or absent. Under a limit on processes, a
// video ends with status 71 and frames go on. outro in a terminal under limits
// around what its start and first picture take: status 7 with one line or a show that goes on,
// and the terminal given back either way.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "address_sanitizer.h"
#include "child_process.h"
#include "own_code_floor.h"
#include "pseudo_terminal.h"
#include "show/show.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;

using testing::kAddressSanitizer;

const std::string kRender = OUTRO_BINARY_DIR "/outro-render";

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines of 32,750 bytes, more of them than any limit here leaves room for.
void write_endless_credits(const fs::path& folder) {
  std::ofstream out(folder / kCreditsFileName, std::ios::binary);
  const std::string line = std::string(32750, 'x') + "\r";
  for (int i = 0; i < 4000; ++i) out << line;
}

struct Output {
  const char* option;
  std::string file_name;  // in the run's folder
  std::vector<std::string> args;
};

TEST(ProgramsOutOfMemory, EveryLimitAndOutputEndsWithOneLineAndAStatusNeverASignal) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  testing::TempFolder root;
  const fs::path credits = root.make_folder("credits");
  write_endless_credits(credits);
  const Output outputs[] = {
      {"--snapshots", "snapshots", {}},
      {"--frames", "frames", {"--size", "320x240", "--fps", "10"}},
      {"--video", "show.mp4", {"--size", "320x240", "--fps", "10"}},
  };
  // From just above what the programs' libraries take to more than the credits fit in.
  const int limits_mib[] = {8, 12, 16, 24, 32, 48, 64, 96};
  const std::string show_error = "outro-render: run-time error 7 at pgm-ctr: ";
  for (const Output& output : outputs) {
    for (const int limit_mib : limits_mib) {
      const std::string shown = std::string(output.option) + " at " + std::to_string(limit_mib) + " MiB";
      const fs::path work = root.make_folder("work");
      std::vector<std::string> argv = {kRender,     "--speed", "max",         "--start-ticks",        "0",
                                       "--credits", credits,   output.option, work / output.file_name};
      argv.insert(argv.end(), output.args.begin(), output.args.end());
      testing::ChildOptions options;
      options.address_space_bytes = static_cast<std::uint64_t>(limit_mib) << 20;
      options.stdout_file = root.path() / "stdout";
      options.stderr_file = root.path() / "stderr";
      const std::optional<int> status = testing::run_to_end(argv, options, std::chrono::minutes(2));
      const std::string err = file_bytes(options.stderr_file);

      ASSERT_TRUE(status.has_value()) << shown << ": still running after 2 minutes";
      EXPECT_LT(*status, 128) << shown << ": ended by a signal; stderr: " << err;
      ASSERT_TRUE(err.ends_with('\n') && err.find('\n') == err.size() - 1) << shown << ": " << err;
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename());
      if (*status == 7 && err.starts_with(show_error)) {
        // The show met the limit in the credits and rendered its report: the output is whole.
        EXPECT_TRUE(err.ends_with(": out of memory\n")) << shown << ": " << err;
        EXPECT_EQ(left, std::vector<std::string>{output.file_name}) << shown;
      } else if (*status == 7) {
        EXPECT_EQ(err, "outro-render: out of memory\n") << shown;
        EXPECT_EQ(left, std::vector<std::string>{}) << shown;
      } else {
        // ffmpeg's libraries alone take more than these limits: its failure is the one line.
        EXPECT_EQ(*status, 2) << shown << ": " << err;
        EXPECT_EQ(output.option, std::string("--video")) << shown << ": " << err;
        EXPECT_TRUE(err.starts_with("outro-render: cannot write the video ")) << shown << ": " << err;
        EXPECT_EQ(left, std::vector<std::string>{}) << shown;
      }
      fs::remove_all(work);
    }
  }
}

// outro-render as a user of its own (a uid nobody else has, so that only its own tasks count) under
// limits on processes and threads (ulimit -u) from none to some left but too few for ffmpeg's
// threads: the fork of ffmpeg, the video's thread and ffmpeg's own threads refused each end the run
// with status 71 and one line naming the limit, nothing left; frames go on with fewer workers.
TEST(ProgramsOutOfMemory, TheProcessLimitEndsAVideoWithOneLineAndStatus71) {
  if (kAddressSanitizer) GTEST_SKIP() << "the leak sanitizer needs a thread of its own at exit";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as a user of its own";
  if (!testing::program_installed("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  constexpr int kUid = 64123;
  testing::TempFolder root;
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path credits = root.make_folder("credits");
  root.write("credits/" + std::string(kCreditsFileName), "first\r\nsecond\r\n");
  // The user must reach the program: a copy of it, since the checkout may lie in a folder of mode
  // 700 (root's home).
  const fs::path render = root.path() / "outro-render";
  fs::copy_file(kRender, render);
  const Output outputs[] = {
      {"--video", "show.mp4", {"--size", "160x120", "--fps", "5"}},
      {"--frames", "frames", {"--size", "160x120", "--fps", "5"}},
  };
  for (const Output& output : outputs) {
    for (const int limit : {1, 2, 3, 4, 8, 16}) {
      const std::string shown = std::string(output.option) + " under ulimit -u " + std::to_string(limit);
      const fs::path work = root.make_folder("work");
      fs::permissions(work, fs::perms::all);
      std::vector<std::string> argv = {"setpriv",
                                       "--reuid=" + std::to_string(kUid),
                                       "--regid=" + std::to_string(kUid),
                                       "--clear-groups",
                                       "prlimit",
                                       "--nproc=" + std::to_string(limit),
                                       "--",
                                       render,
                                       "--speed",
                                       "max",
                                       "--start-ticks",
                                       "0",
                                       "--credits",
                                       credits,
                                       output.option,
                                       work / output.file_name};
      argv.insert(argv.end(), output.args.begin(), output.args.end());
      testing::ChildOptions options;
      options.stdout_file = root.path() / "stdout";
      options.stderr_file = root.path() / "stderr";
      const std::optional<int> status = testing::run_to_end(argv, options, std::chrono::minutes(2));
      const std::string err = file_bytes(options.stderr_file);
      ASSERT_TRUE(status.has_value()) << shown << ": still running after 2 minutes";
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename());
      if (output.option == std::string("--frames")) {
        EXPECT_EQ(*status, 0) << shown << ": " << err;
        EXPECT_EQ(err, "") << shown;
        EXPECT_EQ(left, std::vector<std::string>{output.file_name}) << shown;
      } else {
        EXPECT_EQ(*status, 71) << shown << ": " << err;
        EXPECT_TRUE(err.starts_with("outro-render: cannot ")) << shown << ": " << err;
        EXPECT_TRUE(err.ends_with("(the limit on processes, ulimit -u, is " + std::to_string(limit) + ")\n"))
            << shown << ": " << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << shown << ": " << err;
        EXPECT_EQ(left, std::vector<std::string>{}) << shown;
      }
      fs::remove_all(work);
    }
  }
}

// Every half MiB from the least limit that outro's own code runs in up to the first under which
// the first kitty picture has been sent.
TEST(ProgramsOutOfMemory, TheTerminalEndsWithOneLineAndGivesTheTerminalBackAtEveryLimit) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  testing::TempFolder folder;
  folder.write(kCreditsFileName, "alpha\r\nbeta\r\n");
  testing::ChildOptions options;
  options.directory = folder.path();
  options.environment = {{"DISPLAY", std::nullopt},     {"WAYLAND_DISPLAY", std::nullopt},
                         {"OUTRO_DISPLAY", "terminal"}, {"TERM", "xterm-kitty"},
                         {"OUTRO_HOLD", "0"},           {"OUTRO_SPEED", "max"},
                         {"LC_ALL", "C.UTF-8"}};
  const std::uint64_t least = testing::least_address_space_for_outros_code(options, folder.path());
  ASSERT_NE(least, 0u) << "outro's own code did not run under 1 GiB";
  bool pictured = false;
  for (const std::uint64_t bytes : testing::limits_from(least)) {
    SCOPED_TRACE(testing::limit_shown(bytes, least));
    testing::PseudoTerminal pty(winsize{40, 100, 1000, 800});
    options.terminal_fd = pty.slave();
    options.address_space_bytes = bytes;
    pty.start_reading();
    testing::ChildProcess child({OUTRO_BINARY_DIR "/outro"}, options);
    pty.close_slave();
    // The spiral's first picture (a kitty image) follows the title's 6.6 s; a run that got that far
    // is stopped there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (child.running() && pty.output().find("\x1b_Ga=T,") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pictured = pty.output().find("\x1b_Ga=T,") != std::string::npos;
    child.send_signal(SIGTERM);
    const std::optional<int> status = child.wait_for_exit(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(pty.wait_until_read());
    const std::string output = pty.output();
    // The line comes after the terminal was given back, or alone when the limit ended the program
    // before it took the terminal.
    const std::size_t taken = output.rfind("\x1b[?1049h");
    const std::size_t given_back = taken == std::string::npos ? 0 : output.find("\x1b[?1049l", taken);
    ASSERT_NE(given_back, std::string::npos) << "left on the alternate screen";
    if (*status != 0) {
      ASSERT_EQ(*status, 7);
      ASSERT_EQ(output.substr(taken == std::string::npos ? 0 : given_back + 8), "outro: out of memory\r\n");
    }
    if (pictured) break;
  }
  EXPECT_TRUE(pictured) << "no limit up to " << testing::limit_shown(testing::limits_from(least).back(), least)
                        << " let the first picture come";
}

}  // namespace
}  // namespace outro
