// A program started as a child with its own arguments and environment, for the benchmarks that
// measure the real programs from outside.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace outro::bench {

// Starts `argv` (argv[0] a path, or a name looked up in PATH) with exactly `environment`
// ("NAME=value" entries); `silenced_fd`, when not -1, is sent to /dev/null. posix_spawn starts the
// child without copying this process's pages, so the child's peak memory is its own. Returns its
// process id, 0 when it could not be started.
pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    int silenced_fd = -1);

}  // namespace outro::bench
