// The limit on processes and threads (ulimit -u): how much room it leaves, and the line that names
// it when it refused a process or thread.
#pragma once

#include <optional>
#include <string>

namespace outro {

// How many more processes and threads this program's user may start under the soft limit
// (RLIMIT_NPROC counts every task of the real user id), or nothing when there is no limit. Tasks
// of processes this program cannot see (/proc mounted with hidepid) are not counted.
std::optional<long> tasks_left_under_process_limit();

// " (the limit on processes, ulimit -u, is N)", for a line whose cause it is.
std::string process_limit_cause();

}  // namespace outro
