// A child process that cannot outlive its parent: ffmpeg ends with outro-render however that ends.
#pragma once

#include <sys/types.h>

#include <span>

namespace outro {

// A descriptor of the parent that the child gets as number `target`.
struct ChildDescriptor {
  int fd;
  int target;
};

struct SpawnedChild {
  pid_t pid = -1;  // -1 when it could not be started
  int error = 0;   // then the errno of the fork or of the exec
};

// Starts `path` with `argv` (ending in a null pointer) and the environment, `descriptors` moved to
// their targets; every other descriptor opened close-on-exec stays behind. The child gets SIGKILL
// when the calling thread ends (PR_SET_PDEATHSIG), so that a SIGKILL of this program, which no
// unwinding follows, does not leave it running: call it from the thread that lives longest.
SpawnedChild spawn_tied_child(const char* path, char* const argv[], std::span<const ChildDescriptor> descriptors);

}  // namespace outro
