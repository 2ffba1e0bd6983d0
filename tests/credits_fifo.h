// A credits file that keeps a program waiting: a FIFO held open for writing by the test, and a
// look at which files a process holds open, to know when it waits.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace outro::testing {

// The FIFO `folder`/surpri~1.txt, held open here for writing so that a program reading it waits
// (and never meets its end) until release() writes `credits` into it and lets go.
class CreditsFifo {
 public:
  CreditsFifo(const std::filesystem::path& folder, std::string credits);
  ~CreditsFifo() { release(); }
  CreditsFifo(const CreditsFifo&) = delete;
  CreditsFifo& operator=(const CreditsFifo&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // Whether the process `pid` runs `program` and has the FIFO open: it waits for the credits.
  // (Until the program starts, the child of a fork holds the test's own descriptor of the FIFO.)
  bool opened_by(pid_t pid, const std::filesystem::path& program) const;
  void release();

 private:
  std::filesystem::path file_;
  std::string credits_;
  int fd_ = -1;
};

// Whether the process `pid` (every process if 0) holds a file open whose name starts with `prefix`.
bool holds_open(pid_t pid, std::string_view prefix);

}  // namespace outro::testing
