// fork and execve with everything prepared before the fork, waitpid polled until a deadline.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "temp_folder.h"
#include "test_label.h"

// Starts programs for the tests and collects how they ended. A ChildProcess owns one child from
// the fork until it is reaped; once status_ is set, the pid is neither signalled nor waited for
// again. run_to_end leaves it to the destructor to kill a child that outlives its timeout, and
// run_program adds output files, timing and an optional memory figure. A setup failure after the
// fork shows only as exit status 127.
extern char** environ;

namespace outro::testing {

namespace {

// Drops each inherited entry named in `changes`, then adds those with a value, so no changed
// variable appears twice. Inheriting A=0, B=2, C=3 with A changed to 1 and B to nullopt gives C=3,
// A=1.
std::vector<std::string> merged_environment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) merged.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) merged.push_back(name + "=" + *value);
  return merged;
}

// The pointers lead into `texts` itself, which must outlive them unchanged; execve finds the
// array's end by the closing null.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  require_label(TestLabel::programs);
  std::vector<std::string> args = argv;
  std::vector<std::string> env = merged_environment(options.environment);
  std::vector<char*> arg_pointers = pointers(args);
  std::vector<char*> env_pointers = pointers(env);
  const std::string directory = options.directory.string();
  const std::string out = options.stdout_file.string();
  const std::string err = options.stderr_file.string();

  pid_ = fork();
  if (pid_ != 0) {
    // 0 means no child to the other methods; a stored -1 would make kill signal every process it
    // may.
    if (pid_ < 0) pid_ = 0;
    return;
  }
  // The child: only async-signal-safe calls from here on.
  const int in_fd = open("/dev/null", O_RDONLY);
  // Opened before chdir, so relative output paths count from the test's folder, not from
  // options.directory.
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(directory.c_str()) != 0) _exit(127);
  if (options.terminal_fd >= 0) {
    // Only a session leader without a controlling terminal can acquire one, hence setsid first.
    if (setsid() < 0 || ioctl(options.terminal_fd, TIOCSCTTY, 0) != 0) _exit(127);
    for (int fd = 0; fd < 3; ++fd) dup2(options.terminal_fd, fd);
  } else {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
  }
  // Ignored signals stay ignored across execve, so a test that ignores SIGPIPE would otherwise
  // pass that on.
  signal(SIGPIPE, SIG_DFL);
  // No descriptor of the test's but the three standard ones reaches the program.
  close_range(3, ~0U, 0);
  // The limits follow the descriptor setup, so that they bear on the program and not on the opens
  // above.
  if (options.address_space_bytes != 0) {
    const rlimit limit{options.address_space_bytes, options.address_space_bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  if (options.file_size_bytes != 0) {
    const rlimit limit{options.file_size_bytes, options.file_size_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  if (options.open_files != 0) {
    const rlimit limit{options.open_files, options.open_files};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
  }
  if (args[0].find('/') != std::string::npos) {
    execve(args[0].c_str(), arg_pointers.data(), env_pointers.data());
  } else {
    // The search uses the test's own PATH, not one set through options.environment.
    execvpe(args[0].c_str(), arg_pointers.data(), env_pointers.data());
  }
  // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied from
  // the test.
  _exit(127);
}

ChildProcess::~ChildProcess() {
  // A reaped pid may already belong to another process, so it must not be killed.
  if (pid_ == 0 || status_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

// Not a pure query: it polls once and, if the child has ended, reaps it and stores the status.
bool ChildProcess::running() { return pid_ != 0 && !wait_for_exit(std::chrono::milliseconds(0)); }

void ChildProcess::send_signal(int signal) const {
  if (pid_ != 0 && !status_) kill(pid_, signal);
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (status_ || pid_ == 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child killed by SIGKILL (9) gives 137, the same as one that exits with 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool program_installed(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  // For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14. The <= also visits an empty last
  // entry, which stands for the current folder.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::filesystem::path candidate = std::filesystem::path(list.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::optional<int> run_to_end(const std::vector<std::string>& argv, const ChildOptions& options,
                              std::chrono::milliseconds timeout) {
  ChildProcess child(argv, options);
  return child.wait_for_exit(timeout);
}

std::vector<std::string> with_peak_memory(const std::filesystem::path& peak_file,
                                          const std::vector<std::string>& argv) {
  std::vector<std::string> command = {OUTRO_BINARY_DIR "/tests/peak_memory", peak_file.string()};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::filesystem::path& scratch, ChildOptions options,
                       std::chrono::milliseconds timeout, PeakMemory peak) {
  options.stdout_file = scratch / "stdout";
  options.stderr_file = scratch / "stderr";
  const std::filesystem::path peak_file = scratch / "peak-kib";
  const std::vector<std::string> command = peak == PeakMemory::measured ? with_peak_memory(peak_file, argv) : argv;
  const auto start = std::chrono::steady_clock::now();
  ProgramRun run;
  run.status = run_to_end(command, options, timeout);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // If the peak file is missing, as it may be after a kill, the read fails and peak_kib stays 0.
  if (peak == PeakMemory::measured) std::ifstream(peak_file) >> run.peak_kib;
  run.out = file_bytes(options.stdout_file);
  run.err = file_bytes(options.stderr_file);
  return run;
}

}  // namespace outro::testing
