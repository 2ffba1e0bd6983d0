// tmux driven through its command line.
#include "tmux_pane.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_label.h"

namespace outro::testing {

namespace {

// Reads until end of file before pclose, so the command cannot block on a full pipe. When popen
// fails, `status` is left as it was, which is why callers preset it to -1 and so read this as a
// failure.
std::string output_of(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int result = pclose(pipe);
  if (status) *status = result;
  return out;
}

}  // namespace

// A quote inside the text closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool TmuxPane::available() {
  int status = -1;
  output_of("tmux -V 2>/dev/null", &status);
  return status == 0;
}

TmuxPane::TmuxPane(const std::filesystem::path& folder, int columns, int rows, const std::string& command) {
  // Throws before anything is started, so no server is left over although the destructor will not
  // run.
  require_label(TestLabel::live);
  static std::atomic<int> count{0};
  const std::filesystem::path config = folder / "tmux.conf";
  std::ofstream(config) << "set -g status off\nset -g default-terminal tmux-256color\n";
  // The process id separates test processes running side by side, the counter the panes within one
  // process.
  const std::string socket = "outro-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  // Not nested in a tmux the tests may run in; UTF-8 whatever the test's locale.
  tmux_ = "env -u TMUX LC_ALL=C.UTF-8 tmux -u -L " + socket + " -f " + shell_quoted(config.string()) + " ";
  int status = -1;
  output_of(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
                shell_quoted(command) + " 2>&1",
            &status);
  started_ = status == 0;
  // Kept now because the destructor needs the path after the server is gone and can no longer be
  // asked.
  if (started_) socket_path_ = query("#{socket_path}");
}

TmuxPane::~TmuxPane() {
  output_of(tmux_ + "kill-server 2>/dev/null");
  // The server leaves its socket file behind.
  std::error_code ignored;
  // The overload with an error code does not throw for a file that is already gone.
  if (!socket_path_.empty()) std::filesystem::remove(socket_path_, ignored);
}

// Errors and the exit status are dropped: a failed command just yields whatever it printed, often
// nothing.
std::string TmuxPane::run(const std::string& arguments) const { return output_of(tmux_ + arguments + " 2>/dev/null"); }

std::vector<std::string> TmuxPane::rows(bool colours) const {
  std::istringstream text(run(colours ? "capture-pane -p -J -e" : "capture-pane -p -J"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();  // -J keeps them
    // Blank rows stay in the list as empty strings.
    lines.push_back(line);
  }
  return lines;
}

std::string TmuxPane::query(const std::string& format) const {
  std::string value = run("display-message -p " + shell_quoted(format));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// The keys go to the shell unquoted, so one string can hold several arguments, as in "'fg' Enter";
// the caller quotes text with spaces or shell characters.
void TmuxPane::send_keys(const std::string& keys) const { run("send-keys " + keys); }

void TmuxPane::resize(int columns, int rows) const {
  run("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    // Checked after the condition, so even a zero timeout tests it once, and a condition that
    // comes true during the last sleep still counts.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace outro::testing
