// outro-render under address-space limits from the smallest it can start in to more than its
// credits need, for each kind of output: every run ends with one standard-error line and status 7
// (the show's error or the host's "out of memory"), or 2 when ffmpeg cannot start in the limit;
// never with a signal. Afterwards an output is whole or absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "child_process.h"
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

}  // namespace
}  // namespace outro
