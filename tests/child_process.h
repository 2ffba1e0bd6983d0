// Runs a program as a child process, as a person would start it: own folder, own environment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace outro::testing {

struct ChildOptions {
  std::filesystem::path directory = ".";
  // Changes to the test's own environment: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> environment;
  // Standard output and error go to these files (created anew); standard input is /dev/null.
  std::filesystem::path stdout_file = "/dev/null";
  std::filesystem::path stderr_file = "/dev/null";
  // When set, a pseudo-terminal's slave side: the child's controlling terminal and its standard
  // input, output and error, in a session of its own.
  int terminal_fd = -1;
  // A limit on the child's address space (RLIMIT_AS), so that its memory can run out; none if 0.
  std::uint64_t address_space_bytes = 0;
  // A limit on the size of each file the child writes (RLIMIT_FSIZE), a disk that fills; none if 0.
  std::uint64_t file_size_bytes = 0;
  // A limit on the files the child may have open (RLIMIT_NOFILE); none if 0.
  std::uint64_t open_files = 0;
};

class ChildProcess {
 public:
  // Starts `argv` (argv[0] a path or a name looked up on PATH); pid() is 0 if it could not start.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  void send_signal(int signal) const;
  // The exit status once the child has exited within `timeout`; a death by signal N gives 128 + N.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
};

// Whether `name` is an executable on PATH.
bool program_installed(const std::string& name);

// Runs `argv` to its end (killed after `timeout`); its exit status, or nothing after the timeout.
std::optional<int> run_to_end(const std::vector<std::string>& argv, const ChildOptions& options,
                              std::chrono::milliseconds timeout);

// What a program run to its end left behind.
struct ProgramRun {
  std::optional<int> status;  // none: killed at the deadline
  std::string out, err;       // its standard output and error
  long peak_kib = 0;          // its own peak resident memory, when measured
  double seconds = 0;         // how long it ran
};

enum class PeakMemory { unmeasured, measured };

// `argv` started through the tests' peak_memory tool, which writes the program's own peak resident
// memory in KiB into `peak_file` (the test's own memory is not counted).
std::vector<std::string> with_peak_memory(const std::filesystem::path& peak_file, const std::vector<std::string>& argv);

// Runs `argv` to its end (killed after `timeout`) with its standard output and error caught in the
// files "stdout" and "stderr" of `scratch`. A measured run goes through the tests' peak_memory tool,
// which reports the program's own peak memory, not the test's.
ProgramRun run_program(const std::vector<std::string>& argv, const std::filesystem::path& scratch, ChildOptions options,
                       std::chrono::milliseconds timeout, PeakMemory peak = PeakMemory::unmeasured);

}  // namespace outro::testing
