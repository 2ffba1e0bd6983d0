// fork, PR_SET_PDEATHSIG, dup2 and exec; an exec failure comes back through a close-on-exec pipe.
#include "frontends/render_tool/posix/tied_child.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace outro {

namespace {

// In the child, between fork and exec: async-signal-safe calls only (the parent may have threads).
[[noreturn]] void become_child(const char* path, char* const argv[], std::span<const ChildDescriptor> descriptors,
                               pid_t parent, int report_fd) {
  int error = 0;
  // A parent that died before the request was made has no death left to signal.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  for (const ChildDescriptor& d : descriptors) {
    // dup2 onto itself keeps close-on-exec set: that flag is cleared instead.
    const int moved = d.fd == d.target ? ::fcntl(d.fd, F_SETFD, 0) : ::dup2(d.fd, d.target);
    if (moved < 0) {
      error = errno;
      break;
    }
  }
  if (error == 0) {
    ::execve(path, argv, environ);
    error = errno;
  }
  [[maybe_unused]] const ssize_t reported = ::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

SpawnedChild spawn_tied_child(const char* path, char* const argv[], std::span<const ChildDescriptor> descriptors) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) become_child(path, argv, descriptors, parent, report[1]);
  const int fork_error = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return {-1, fork_error};
  }
  // Nothing to read once the exec has closed the pipe's other end: the program runs.
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {-1, error};
  }
  return {child, 0};
}

}  // namespace outro
