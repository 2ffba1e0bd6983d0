// Bad credits input through the whole show off-screen: the report line alone on the screen, the
// error number as exit status, no scene started, nothing else shown, nothing written to the folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bad_credits_inputs.h"
#include "offscreen/offscreen_run.h"
#include "offscreen/text_screen.h"
#include "platform/machine.h"
#include "snapshot_reading.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;
using testing::CreditsCase;
using testing::PreparedCredits;
using testing::TempFolder;

constexpr Nanos kTick{54'925'493};  // 65536/1193180 s, rounded down

// Whether the text screen shows nothing but rows of `final_rows`, each in its place or blank.
bool shows_at_most(const FinishedFrame& frame, const std::vector<std::string>& final_rows) {
  if (frame.mode() != BiosMode::text80x25) return false;
  const std::vector<std::string> rows = text_rows_utf8(frame.cells());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r].empty() && rows[r] != final_rows[r]) return false;
  }
  return true;
}

// The checks every failing run shares: the outcome, the standard-error line and the final screen.
void expect_report_alone(const OffscreenResult& result, const CreditsCase& c, const fs::path& directory) {
  EXPECT_EQ(result.outcome.exit_status, c.status);
  ASSERT_TRUE(result.outcome.error.has_value());
  EXPECT_EQ(result.outcome.error->number(), c.status);
  EXPECT_EQ(result.outcome.error->position(), c.site);
  EXPECT_TRUE(testing::is_error_line(result.outcome.error_line, c, directory, "")) << result.outcome.error_line;
  EXPECT_EQ(text_rows_utf8(result.final_screen->text()), testing::report_screen(c.status, c.site));
  EXPECT_EQ(result.final_screen->mode(), BiosMode::text80x25);
  EXPECT_TRUE(result.final_screen->cursor_shape().visible());
  EXPECT_LT(result.length, kTick) << "a pause was taken";
}

class WholeShowOnBadCredits : public ::testing::TestWithParam<CreditsCase> {};

TEST_P(WholeShowOnBadCredits, ShowsTheReportAloneAndExitsWithTheErrorNumber) {
  const CreditsCase& c = GetParam();
  TempFolder root;
  const fs::path folder = root.make_folder("credits");
  const fs::path snapshots = root.make_folder("snapshots");
  const PreparedCredits prepared = c.prepare(folder);
  if (!prepared.unavailable.empty()) GTEST_SKIP() << prepared.unavailable;
  const auto before = testing::folder_listing(folder);

  const std::vector<std::string> final_rows = testing::report_screen(c.status, c.site);
  int frames = 0, frames_showing_more = 0;
  OffscreenOptions options;
  options.stores_per_second = kDefaultStoresPerSecond;  // clearing takes emulated time: refreshes are shown
  options.credits_directory = prepared.directory;
  options.snapshot_directory = snapshots;
  options.frame_sink = [&](const FinishedFrame& frame) {
    ++frames;
    if (!shows_at_most(frame, final_rows)) ++frames_showing_more;
  };
  const OffscreenResult result = run_offscreen(options);

  expect_report_alone(result, c, prepared.directory);
  EXPECT_EQ(result.snapshots, std::vector<std::string>{"final"}) << "a scene paused or ended";
  EXPECT_TRUE(result.snapshots_written) << result.snapshots_written.error().message;
  EXPECT_EQ(frames_showing_more, 0) << "of " << frames << " refreshes";
  EXPECT_EQ(testing::folder_listing(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Host, WholeShowOnBadCredits, ::testing::ValuesIn(testing::loader_failure_cases()),
                         testing::CaseName{});

// Every file handle of this process in use until destroyed: the soft limit lowered and the free
// handles below it taken.
class FileHandlesUsedUp {
 public:
  FileHandlesUsedUp() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }
  ~FileHandlesUsedUp() {
    for (int fd : taken_) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// UndefinedBehaviorSanitizer tests whether memory is readable through a pipe of its own, which
// fails while every handle is taken.
bool under_ub_sanitizer() { return dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss") != nullptr; }

TEST(WholeShowOnBadCredits, NoFreeFileHandleIsError67) {
  if (under_ub_sanitizer()) GTEST_SKIP() << "the sanitizer needs free file handles itself";
  TempFolder folder;
  folder.write(kCreditsFileName, "never read\r\n");
  CreditsCase c;
  c.status = 67;
  c.site = 1342;
  c.detail = std::strerror(EMFILE);
  OffscreenOptions options;
  options.credits_directory = folder.path();
  OffscreenResult result;
  {
    FileHandlesUsedUp used_up;  // no snapshots either: they need handles too
    result = run_offscreen(options);
  }
  expect_report_alone(result, c, folder.path());
}

class WholeShowOnCreditsAtTheLimits : public ::testing::TestWithParam<CreditsCase> {};

TEST_P(WholeShowOnCreditsAtTheLimits, RunsToThePowerFailure) {
  const CreditsCase& c = GetParam();
  TempFolder root;
  const fs::path folder = root.make_folder("credits");
  const PreparedCredits prepared = c.prepare(folder);
  const auto before = testing::folder_listing(folder);

  const bool with_snapshots = c.lines <= testing::kMostLinesWithSnapshots;
  OffscreenOptions options;
  options.credits_directory = prepared.directory;
  if (with_snapshots) options.snapshot_directory = root.make_folder("snapshots");
  const OffscreenResult result = run_offscreen(options);

  EXPECT_EQ(result.outcome.exit_status, 0);
  EXPECT_FALSE(result.outcome.error.has_value()) << result.outcome.error_line;
  EXPECT_EQ(text_rows_utf8(result.final_screen->text()), testing::power_failure_screen());
  EXPECT_GT(result.length, kTick * (c.lines + 28)) << "the scroller did not take a tick per entry";
  if (with_snapshots) {
    const auto end = testing::snapshots_labelled(result.snapshots, "credits-end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(testing::read_640x480_text_rows(*options.snapshot_directory / (end[0] + ".png")),
              testing::scroller_end_screen(c));
  }
  EXPECT_EQ(testing::folder_listing(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Host, WholeShowOnCreditsAtTheLimits, ::testing::ValuesIn(testing::loader_passing_cases()),
                         testing::CaseName{});

}  // namespace
}  // namespace outro
