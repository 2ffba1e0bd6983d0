// The real outro program in a terminal (tmux): the text screen as characters in its colours, the
// pictures, resizes, and the terminal given back with the final rows on every way out.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "temp_folder.h"
#include "tmux_pane.h"

namespace outro {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::shell_quoted;
using testing::TempFolder;
using testing::TmuxPane;

namespace fs = std::filesystem;

const fs::path kOutro = fs::path(OUTRO_BINARY_DIR) / "outro";
constexpr const char* kTitle = "KORVENT outro for Tremolux 2000...";
// Timeouts far beyond the show's 20 s, for a loaded machine.
constexpr auto kShowTimeout = 180s;
constexpr auto kReactionTimeout = 60s;

std::vector<std::string> non_empty(std::vector<std::string> rows) {
  rows.erase(std::remove(rows.begin(), rows.end(), ""), rows.end());
  return rows;
}

bool has_row(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// outro run in a 100x40 pane from a folder of its own, on instant drawing and a fixed start tick,
// through a wrapper that records its process id and then its exit status, and keeps the pane.
class TerminalShow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // outro's command line: records its process id, then runs it with the show's settings.
  static std::string outro_command() {
    return "OUTRO_DISPLAY=terminal OUTRO_SPEED=max OUTRO_START_TICKS=1000 sh -c 'echo $$ > pid; exec \"$0\"' " +
           shell_quoted(kOutro.string());
  }
  // Records the exit status of the command before it.
  static constexpr const char* kRecordStatus = "; echo $? > status.part && mv status.part status";

  // With `hold`, OUTRO_HOLD is left at its default (1); `before` runs in the pane first. The pane's
  // title is "shell" when outro starts.
  void start(bool with_credits = true, bool hold = false, const std::string& before = "") {
    if (with_credits) folder_.write("surpri~1.txt", "alpha\r\nbeta\r\n");
    const std::string dir = folder_.path().string();
    folder_.write("run.sh", "cd " + shell_quoted(dir) +
                                " || exit 1\n"
                                "unset OUTRO_HOLD OUTRO_SNAPSHOTS COLORTERM\n"
                                "printf '\\033]2;shell\\033\\\\'\n" +
                                before + (hold ? "" : "export OUTRO_HOLD=0\n") + outro_command() + kRecordStatus +
                                "\n"
                                "exec sleep 600\n");
    pane_ = std::make_unique<TmuxPane>(folder_.path(), 100, 40, "sh " + shell_quoted(dir + "/run.sh"));
    ASSERT_TRUE(pane_->started());
  }

  // An interactive shell with job control in the pane, outro typed at its prompt (its status is
  // recorded by the command that ends it: a stopped job's status does not count).
  void start_in_shell() {
    folder_.write("surpri~1.txt", "alpha\r\nbeta\r\n");
    pane_ = std::make_unique<TmuxPane>(
        folder_.path(), 100, 40,
        "cd " + shell_quoted(folder_.path().string()) +
            " && export OUTRO_HOLD=0 && unset OUTRO_SNAPSHOTS && PS1='$ ' exec bash --norc --noprofile -i");
    ASSERT_TRUE(pane_->started());
    ASSERT_TRUE(eventually([&] { return has_row(pane_->rows(), "$"); }, kReactionTimeout)) << "no prompt";
    pane_->send_keys(shell_quoted(outro_command()) + " Enter");
  }

  // Waits until `lines` have each appeared on the pane as a row of their own.
  bool rows_seen(std::vector<std::string> lines) const {
    return eventually(
        [&] {
          const std::vector<std::string> rows = pane_->rows();
          std::erase_if(lines, [&](const std::string& line) { return has_row(rows, line); });
          return lines.empty();
        },
        kShowTimeout);
  }

  bool title_at(int left) const {
    return has_row(pane_->rows(), std::string(static_cast<std::size_t>(left - 1), ' ') + kTitle);
  }

  // The exit status once the program has ended.
  std::optional<int> exit_status(std::chrono::seconds timeout = kShowTimeout) const {
    std::optional<int> status;
    eventually(
        [&] {
          std::ifstream in(folder_.path() / "status");
          int value = 0;
          if (in >> value) status = value;
          return status.has_value();
        },
        timeout);
    return status;
  }

  pid_t outro_pid() const {
    pid_t pid = 0;
    std::ifstream(folder_.path() / "pid") >> pid;
    return pid;
  }

  void expect_terminal_restored() const {
    EXPECT_EQ(pane_->query("#{alternate_on} #{cursor_flag}"), "0 1") << "alternate screen left, cursor shown";
  }

  TempFolder folder_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TerminalShow, WholeShowInCharactersAndPicturesFollowingResizesEndsOnThePrompt) {
  start();
  // The 80x25 text screen, centred in 100x40: light grey characters on black, nothing else, in the
  // 256 colours of the pane's type, and black around it.
  ASSERT_TRUE(eventually([&] { return title_at(11); }, kReactionTimeout)) << "title never shown";
  EXPECT_EQ(pane_->query("#{alternate_on} #{cursor_flag}"), "1 0") << "alternate screen, cursor hidden";
  const std::vector<std::string> coloured = pane_->rows(true);
  const auto title_row = std::find_if(coloured.begin(), coloured.end(),
                                      [](const std::string& row) { return row.find(kTitle) != std::string::npos; });
  ASSERT_NE(title_row, coloured.end());
  EXPECT_NE(title_row->find(std::string(10, ' ') + "\x1b[38;5;145m" + kTitle), std::string::npos) << *title_row;
  // tmux's capture names a colour where it changes, across rows: black from the first cell on, and
  // no other background.
  std::string capture;
  for (const std::string& row : coloured) capture += row + '\n';
  EXPECT_EQ(capture.rfind("\x1b[48;5;16m", 0), 0u) << capture;
  const std::regex background("\x1b\\[(48;5;[0-9]+|4[0-9]|10[0-7])m");
  for (auto at = std::sregex_iterator(capture.begin(), capture.end(), background); at != std::sregex_iterator(); ++at)
    EXPECT_EQ(at->str(), "\x1b[48;5;16m");

  // A narrower terminal: the grid moves to its new centre.
  pane_->resize(90, 30);
  EXPECT_TRUE(eventually([&] { return title_at(6); }, kReactionTimeout)) << "resize not followed";

  // The 640x480 and 320x200 screens as block-symbol pictures.
  const std::regex blocks("[\u2580-\u259f]");
  EXPECT_TRUE(eventually(
      [&] {
        const std::vector<std::string> rows = pane_->rows();
        return !has_row(rows, std::string(5, ' ') + kTitle) &&
               std::any_of(rows.begin(), rows.end(),
                           [&](const std::string& row) { return std::regex_search(row, blocks); });
      },
      kShowTimeout))
      << "no picture drawn";

  EXPECT_EQ(exit_status(), 0);
  // The normal screen holds what a prompt would show after the show: its last text screen only.
  EXPECT_EQ(non_empty(pane_->rows()), std::vector<std::string>{"POWER FAILURE..."});
  expect_terminal_restored();
  // tmux takes an application program command (the kitty graphics query) for the pane's title.
  EXPECT_EQ(pane_->query("#{pane_title}"), "shell");
}

TEST_F(TerminalShow, WithoutAnAlternateScreenTheFinalRowsStandAtTheTop) {
  // As GNU screen is by default: the show draws on the normal screen, which it leaves cleared
  // beneath the final rows.
  start(true, false, "tmux set-option -w alternate-screen off\n");
  EXPECT_EQ(exit_status(), 0);
  const std::vector<std::string> rows = pane_->rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "POWER FAILURE...");
  EXPECT_EQ(non_empty(rows), std::vector<std::string>{"POWER FAILURE..."});
}

TEST_F(TerminalShow, TheFinalScreenIsHeldUntilAKeyByDefault) {
  start(true, true);
  const auto final_screen_held = [&] {
    return pane_->query("#{alternate_on}") == "1" && has_row(pane_->rows(), std::string(10, ' ') + "POWER FAILURE...");
  };
  ASSERT_TRUE(eventually(final_screen_held, kShowTimeout)) << "the final screen was not held";
  EXPECT_FALSE(exit_status(1s)) << "ended without a key";
  EXPECT_TRUE(final_screen_held());
  pane_->send_keys("x");
  EXPECT_EQ(exit_status(kReactionTimeout), 0);
  EXPECT_EQ(non_empty(pane_->rows()), std::vector<std::string>{"POWER FAILURE..."});
  expect_terminal_restored();
}

TEST_F(TerminalShow, CtrlCIsTheBreakRequestEndsTheProgramWithTheShowAndLeavesTheScreenAsItWas) {
  // The final screen would be held after a show that ran to its end; after a break, nothing is.
  start(true, true);
  ASSERT_TRUE(eventually([&] { return title_at(11); }, kReactionTimeout));
  pane_->send_keys("C-c");
  EXPECT_EQ(exit_status(), 0);
  // The show ended at the bar's next character: title, message and bar stay, nothing further.
  const std::vector<std::string> rows = non_empty(pane_->rows());
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[0], kTitle);
  EXPECT_EQ(rows[1], "Detuning your soundcard for optimal performance...");
  EXPECT_TRUE(std::regex_match(rows[2], std::regex("(\u2592|\u2588){10}"))) << rows[2];
  expect_terminal_restored();
}

TEST_F(TerminalShow, SignalsEndTheShowAndGiveTheTerminalBack) {
  struct Case {
    int signal;
    bool title_left;  // SIGINT is a break request; SIGTERM and SIGHUP end the program at once
  };
  for (const Case& c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGINT, true}}) {
    SCOPED_TRACE(strsignal(c.signal));
    pane_.reset();
    fs::remove(folder_.path() / "status");
    start();
    ASSERT_TRUE(eventually([&] { return title_at(11); }, kReactionTimeout));
    ASSERT_GT(outro_pid(), 0);
    ASSERT_EQ(kill(outro_pid(), c.signal), 0);
    EXPECT_EQ(exit_status(), 0);
    const std::vector<std::string> rows = non_empty(pane_->rows());
    EXPECT_EQ(!rows.empty() && rows[0] == kTitle, c.title_left) << ::testing::PrintToString(rows);
    expect_terminal_restored();
  }
}

TEST_F(TerminalShow, MissingCreditsFileShowsTheReportThenTheErrorLine) {
  start(false);
  EXPECT_EQ(exit_status(), 53);
  const std::vector<std::string> rows = non_empty(pane_->rows());
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  EXPECT_TRUE(std::regex_match(rows[0], std::regex("Error 53 at pgm-ctr: [1-9][0-9]*"))) << rows[0];
  EXPECT_EQ(rows[1].rfind("outro: run-time error 53 at pgm-ctr: ", 0), 0u) << rows[1];
  // The report names the same position on the screen and on standard error.
  EXPECT_EQ(rows[1].find(rows[0].substr(rows[0].find("pgm-ctr:"))), rows[1].find("pgm-ctr:"));
  expect_terminal_restored();
}

TEST_F(TerminalShow, CreditsAppearAsTextInTheirPlaces) {
  start();
  // The 80x30 character grid of the 640x480 screen, centred in 100x40 as the text screens are.
  const std::string indent(10, ' ');
  EXPECT_TRUE(rows_seen({indent + "WE would really really really like to thank:", indent + "alpha", indent + "beta"}));
  EXPECT_EQ(exit_status(), 0);
}

TEST_F(TerminalShow, APaneResizedThroughOneCellAndBackShowsWhatFits) {
  start();
  ASSERT_TRUE(eventually([&] { return title_at(11); }, kReactionTimeout));
  pane_->resize(1, 1);
  // The text screen as a picture of the one cell, the cell being too narrow for its characters:
  // the note's first letter stands over it.
  EXPECT_TRUE(eventually(
      [&] {
        const std::vector<std::string> cell = pane_->rows(true);
        return cell.size() == 1 && cell[0].find("\x1b[7mt") != std::string::npos;
      },
      kReactionTimeout));
  pane_->resize(100, 40);
  EXPECT_TRUE(rows_seen({std::string(10, ' ') + "WE would really really really like to thank:"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(non_empty(pane_->rows()), std::vector<std::string>{"POWER FAILURE..."});
  expect_terminal_restored();
}

TEST_F(TerminalShow, StoppedAndContinuedInAShellItGoesOnAndEnds) {
  struct Case {
    const char* name;
    bool by_key;  // Ctrl+Z gives the terminal back first; SIGSTOP cannot
  };
  for (const Case& c : {Case{"Ctrl+Z", true}, Case{"SIGSTOP", false}}) {
    SCOPED_TRACE(c.name);
    pane_.reset();
    fs::remove(folder_.path() / "status");
    start_in_shell();
    ASSERT_TRUE(eventually([&] { return title_at(11); }, kReactionTimeout));
    if (c.by_key) {
      pane_->send_keys("C-z");
    } else {
      ASSERT_GT(outro_pid(), 0);
      ASSERT_EQ(kill(outro_pid(), SIGSTOP), 0);
    }
    const auto stopped = [&] {
      const std::vector<std::string> rows = pane_->rows();
      return std::any_of(rows.begin(), rows.end(),
                         [](const std::string& row) { return row.find("Stopped") != std::string::npos; });
    };
    ASSERT_TRUE(eventually(stopped, kReactionTimeout)) << "the shell never saw the stop";
    if (c.by_key) expect_terminal_restored();
    pane_->send_keys(shell_quoted(std::string("fg") + kRecordStatus) + " Enter");
    // Taken again: the alternate screen, and the show drawn afresh where it has got to.
    EXPECT_TRUE(eventually([&] { return pane_->query("#{alternate_on}") == "1" && !stopped(); }, kReactionTimeout));
    EXPECT_EQ(exit_status(), 0);
    EXPECT_TRUE(rows_seen({"POWER FAILURE..."}));
    expect_terminal_restored();
  }
}

TEST_F(TerminalShow, SigtermEndsItAtOnceAfterTheTerminalWasPutBackIntoCanonicalMode) {
  start();
  ASSERT_TRUE(eventually([&] { return title_at(11); }, kReactionTimeout));
  const std::string tty = pane_->query("#{pane_tty}");
  ASSERT_EQ(std::system(("stty icanon echo isig < " + shell_quoted(tty)).c_str()), 0);
  ASSERT_GT(outro_pid(), 0);
  ASSERT_EQ(kill(outro_pid(), SIGTERM), 0);
  EXPECT_EQ(exit_status(kReactionTimeout), 0);
  expect_terminal_restored();
}

}  // namespace
}  // namespace outro
