// The real programs on bad credits input: outro-render --snapshots and outro off-screen on every
// loader failure the host can produce, and on a file that grows while read and memory running out.
// None may hang or crash; each must exit with the error number, leave the report alone on the
// screen, write one standard-error line, stay small and leave the credits folder as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "address_sanitizer.h"
#include "bad_credits_inputs.h"
#include "child_process.h"
#include "frontends/render_tool/render_job.h"
#include "show/show.h"
#include "snapshot_reading.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::CreditsCase;
using testing::file_bytes;
using testing::PreparedCredits;
using testing::ProgramRun;

using testing::kAddressSanitizer;

constexpr std::chrono::minutes kDeadline{2};  // far above any run here; a run still going is killed
// The address sanitizer's shadow memory and quarantine take more than the programs themselves.
constexpr long kPeakMemoryBoundKib = kAddressSanitizer ? 1024 * 1024 : 64 * 1024;

const std::string kRender = OUTRO_BINARY_DIR "/outro-render";
const std::string kOutro = OUTRO_BINARY_DIR "/outro";

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// One case's folders: the credits folder (also the programs' working folder), snapshots, outputs.
struct Sandbox {
  testing::TempFolder root;
  fs::path credits = root.make_folder("credits");
  fs::path snapshots = root.make_folder("snapshots");
  fs::path output = root.make_folder("output");
};

// Runs `argv` in `directory`, its own peak memory measured, with its output caught in the sandbox.
ProgramRun run_program(const std::vector<std::string>& argv, const fs::path& directory, const Sandbox& box,
                       ChildOptions options = {}) {
  options.directory = directory;
  return testing::run_program(argv, box.output, options, kDeadline, testing::PeakMemory::measured);
}

std::vector<std::string> render_command(const fs::path& credits, const fs::path& snapshots) {
  return {kRender, "--snapshots", snapshots, "--speed", "max", "--start-ticks", "0", "--credits", credits};
}

// The figures of one run, for the log and the test's XML properties.
void record(const std::string& program, const std::string& what, const ProgramRun& run) {
  std::string line = run.err.substr(0, run.err.find('\n'));
  std::printf("[ figures  ] %s %s: status %s, peak RSS %ld KiB, %.2f s, stderr: %s\n", program.c_str(), what.c_str(),
              run.status ? std::to_string(*run.status).c_str() : "killed", run.peak_kib, run.seconds,
              line.empty() ? "(none)" : line.c_str());
  ::testing::Test::RecordProperty("peak_rss_kib", std::to_string(run.peak_kib));
}

// Status, standard output and error, memory: what every run of a case shares.
// `program` names the program that ran, as its standard-error line starts.
void expect_outcome(const std::string& program, const ProgramRun& run, const CreditsCase& c, const fs::path& directory) {
  ASSERT_TRUE(run.status.has_value()) << "still running after " << kDeadline.count() << " min: killed";
  EXPECT_EQ(*run.status, c.status) << run.err;
  EXPECT_EQ(run.out, "");
  if (c.status == 0) {
    EXPECT_EQ(run.err, "");
  } else {
    ASSERT_TRUE(run.err.ends_with('\n')) << run.err;
    EXPECT_TRUE(testing::is_error_line(run.err.substr(0, run.err.size() - 1), c, directory, program + ": ")) << run.err;
  }
  EXPECT_LT(run.peak_kib, kPeakMemoryBoundKib);
}

// The snapshots of a run: after an error only the final screen, which holds the report alone.
void expect_snapshots(const fs::path& snapshots, const CreditsCase& c) {
  if (c.status != 0) {
    EXPECT_EQ(names_in(snapshots), (std::set<std::string>{"final.png", "final.txt"})) << "a scene ran";
  }
  std::vector<std::string> bases;
  for (const std::string& name : names_in(snapshots))
    if (name.ends_with(".png")) bases.push_back(name.substr(0, name.size() - 4));
  const auto finals = testing::snapshots_labelled(bases, "final");
  ASSERT_EQ(finals.size(), 1u);
  const std::vector<std::string> expected =
      c.status == 0 ? testing::power_failure_screen() : testing::report_screen(c.status, c.site);
  EXPECT_EQ(testing::read_text_snapshot(snapshots / (finals[0] + ".txt")), expected);
  if (c.status == 0 && !c.scroller_last_row.empty()) {
    const auto end = testing::snapshots_labelled(bases, "credits-end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(testing::read_640x480_text_rows(snapshots / (end[0] + ".png")), testing::scroller_end_screen(c));
  }
}

std::vector<CreditsCase> all_cases() {
  std::vector<CreditsCase> cases = testing::loader_failure_cases();
  for (CreditsCase& c : testing::loader_passing_cases()) cases.push_back(std::move(c));
  return cases;
}

// One case's credits prepared in a sandbox of its own; skipped where the case cannot be made here.
class ProgramOnBadCredits : public ::testing::TestWithParam<CreditsCase> {
 protected:
  void SetUp() override {
    if (!prepared.unavailable.empty()) GTEST_SKIP() << prepared.unavailable;
    before = testing::folder_listing(box.credits);
  }

  Sandbox box;
  PreparedCredits prepared = GetParam().prepare(box.credits);
  std::map<std::string, std::string> before;  // the credits folder before the run, which leaves it as it was
};

class OutroRenderOnBadCredits : public ProgramOnBadCredits {};

TEST_P(OutroRenderOnBadCredits, ExitsWithTheErrorAfterTheReportAlone) {
  const CreditsCase& c = GetParam();

  // A file of thousands of lines writes a few frames instead of snapshots, to stay quick; the
  // off-screen show test checks its final screen.
  const bool frames_only = c.lines > testing::kMostLinesWithSnapshots;
  const std::vector<std::string> command =
      frames_only ? std::vector<std::string>{kRender, "--frames", box.output / "frames", "--fps", "1/1000000",
                                             "--size", "320x240", "--speed", "max", "--start-ticks", "0",
                                             "--credits", prepared.directory}
                  : render_command(prepared.directory, box.snapshots);
  const ProgramRun run = run_program(command, box.credits, box);
  record("outro-render", c.name, run);

  if (c.directory_unusable) {  // refused before the show starts, as a command-line error
    ASSERT_TRUE(run.status.has_value());
    EXPECT_EQ(*run.status, kUsageStatus);
    EXPECT_EQ(run.err, "outro-render: --credits: no folder " + prepared.directory.string() + "\n");
    EXPECT_TRUE(names_in(box.snapshots).empty());
  } else {
    expect_outcome("outro-render", run, c, prepared.directory);
    if (!frames_only) expect_snapshots(box.snapshots, c);
  }
  EXPECT_EQ(testing::folder_listing(box.credits), before);
}

INSTANTIATE_TEST_SUITE_P(Host, OutroRenderOnBadCredits, ::testing::ValuesIn(all_cases()), testing::CaseName{});

// outro reads the credits from its working folder, so the cases of an unusable folder do not apply.
std::vector<CreditsCase> working_folder_cases() {
  std::vector<CreditsCase> cases;
  for (CreditsCase& c : all_cases())
    if (!c.directory_unusable) cases.push_back(std::move(c));
  return cases;
}

class OutroOnBadCredits : public ProgramOnBadCredits {};

TEST_P(OutroOnBadCredits, OffScreenExitsWithTheErrorAndOneLine) {
  const CreditsCase& c = GetParam();

  ChildOptions options;
  options.environment = {{"OUTRO_DISPLAY", "offscreen"}, {"OUTRO_SPEED", "max"}, {"OUTRO_START_TICKS", "0"},
                         {"OUTRO_SNAPSHOTS", std::nullopt}};
  const ProgramRun run = run_program({kOutro}, prepared.directory, box, options);
  record("outro", c.name, run);

  expect_outcome("outro", run, c, fs::canonical(prepared.directory));  // the working folder by its full path
  EXPECT_EQ(testing::folder_listing(box.credits), before);
}

INSTANTIATE_TEST_SUITE_P(Host, OutroOnBadCredits, ::testing::ValuesIn(working_folder_cases()), testing::CaseName{});

// A signal's disposition set to ignore until destroyed.
class SignalIgnored {
 public:
  explicit SignalIgnored(int signal) : signal_(signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(signal_, &ignore, &saved_);
  }
  ~SignalIgnored() { sigaction(signal_, &saved_, nullptr); }

 private:
  int signal_;
  struct sigaction saved_ {};
};

CreditsCase failing_with(int number, std::uint32_t site, std::string detail) {
  CreditsCase c;
  c.status = number;
  c.site = site;
  c.detail = std::move(detail);
  return c;
}

// One long line without a line end grows while outro-render reads it: the loader either reaches
// the end first (the show runs with that line) or passes 32,750 bytes (error 15); either way soon.
TEST(OutroRenderOnBadCredits, FileGrowingWhileRead) {
  Sandbox box;
  const fs::path file = box.credits / kCreditsFileName;
  std::ofstream(file, std::ios::binary) << "growing:";
  const auto before = testing::folder_listing(box.credits, kCreditsFileName);

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> appended{0};
  std::thread writer([&] {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const std::string chunk(64, 'g');
    while (fd >= 0 && !stop && appended < (std::size_t{1} << 20)) {
      if (::write(fd, chunk.data(), chunk.size()) > 0) appended += chunk.size();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    if (fd >= 0) ::close(fd);
  });
  const ProgramRun run = run_program(render_command(box.credits, box.snapshots), box.credits, box);
  stop = true;
  writer.join();
  record("outro-render", "FileGrowingWhileRead (" + std::to_string(appended) + " bytes appended)", run);

  ASSERT_TRUE(run.status.has_value()) << "killed at the deadline";
  const CreditsCase c = *run.status == 0 ? CreditsCase{}
                                         : failing_with(15, 1421, "a line has more than 32,750 bytes");
  expect_outcome("outro-render", run, c, box.credits);
  expect_snapshots(box.snapshots, c);
  EXPECT_EQ(testing::folder_listing(box.credits, kCreditsFileName), before);
}

// Lines of 32,750 bytes stream through a FIFO into outro-render limited to 64 MiB of address
// space: storing them runs out of memory, which must be error 7, not a crash.
TEST(OutroRenderOnBadCredits, MemoryRunningOutIsError7) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  Sandbox box;
  const fs::path fifo = box.credits / kCreditsFileName;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto before = testing::folder_listing(box.credits, kCreditsFileName);  // writes touch the FIFO's time
  constexpr std::uint64_t kLimitBytes = 64 << 20;

  const SignalIgnored no_sigpipe(SIGPIPE);  // the writer learns of the reader's end from EPIPE
  // The program opens the FIFO without waiting for a writer, and a FIFO without one reads as empty:
  // the writer is connected before the program starts, through a reader of the test's own that
  // stays open (never read) until the program has ended.
  const int held_reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held_reader, 0);
  const int writer_fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer_fd, 0);
  std::uint64_t streamed = 0;  // read after the join
  std::thread writer([&] {
    const std::string line = std::string(32750, 'x') + "\r";
    while (streamed < 4 * kLimitBytes) {
      if (::write(writer_fd, line.data(), line.size()) <= 0) break;
      streamed += line.size();
    }
    ::close(writer_fd);
  });
  ChildOptions options;
  options.address_space_bytes = kLimitBytes;
  const ProgramRun run = run_program(render_command(box.credits, box.snapshots), box.credits, box, options);
  ::close(held_reader);  // no reader left: the writer meets EPIPE
  writer.join();
  record("outro-render", "MemoryRunningOut (" + std::to_string(streamed >> 20) + " MiB streamed)", run);

  // Storing a line (1421) or growing the list (1467) runs out first.
  const CreditsCase c =
      failing_with(7, run.err.find("at pgm-ctr: 1421:") != std::string::npos ? 1421 : 1467, "out of memory");
  expect_outcome("outro-render", run, c, box.credits);
  expect_snapshots(box.snapshots, c);
  EXPECT_EQ(testing::folder_listing(box.credits, kCreditsFileName), before);
}

}  // namespace
}  // namespace outro
