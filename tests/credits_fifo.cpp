// The held FIFO and the look through /proc/PID/fd.
#include "credits_fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "show/show.h"

namespace outro::testing {

namespace fs = std::filesystem;

CreditsFifo::CreditsFifo(const fs::path& folder, std::string credits)
    : file_(folder / kCreditsFileName), credits_(std::move(credits)) {
  ::mkfifo(file_.c_str(), 0644);
  // O_RDWR makes this descriptor reader and writer at once, so on Linux the open succeeds with
  // nobody else at the FIFO, and a program opening it to read finds a writer already there.
  // O_CLOEXEC keeps a started program from inheriting the writing end, which would hide the end of
  // file from it.
  fd_ = ::open(file_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

void CreditsFifo::release() {
  // A second call, such as the destructor's after an explicit release, finds -1 and does nothing.
  if (fd_ < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd_, credits_.data(), credits_.size());
  ::close(fd_);
  fd_ = -1;
}

bool CreditsFifo::opened_by(pid_t pid, const fs::path& program) const {
  std::error_code ignored;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored) == fs::canonical(program, ignored) &&
         holds_open(pid, file_.string());
}

bool holds_open(pid_t pid, std::string_view prefix) {
  std::error_code ignored;
  const auto holds = [&](const fs::path& process) {
    for (const fs::directory_entry& fd : fs::directory_iterator(process / "fd", ignored)) {
      // A folder's path as prefix matches whatever is open below it.
      if (fs::read_symlink(fd.path(), ignored).string().starts_with(prefix)) return true;
    }
    return false;
  };
  if (pid != 0) return holds(fs::path("/proc") / std::to_string(pid));
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", ignored)) {
    if (holds(process.path())) return true;
  }
  return false;
}

}  // namespace outro::testing
