// The user's tasks counted from /proc/PID/status (real uid and thread count) against RLIMIT_NPROC.
#include "host/posix/process_limit.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>

namespace outro {

namespace {

// The threads of the process `pid` when its real user id is `uid`, else 0.
long tasks_of(const char* pid, uid_t uid) {
  std::ifstream status(std::string("/proc/") + pid + "/status");
  long real_uid = -1, threads = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Uid:")) real_uid = std::stol(line.substr(4));
    if (line.starts_with("Threads:")) threads = std::stol(line.substr(8));
  }
  return real_uid == static_cast<long>(uid) ? threads : 0;
}

}  // namespace

std::optional<long> tasks_left_under_process_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  const uid_t uid = ::getuid();
  long tasks = 0;
  while (const dirent* entry = ::readdir(proc)) {
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) tasks += tasks_of(entry->d_name, uid);
  }
  ::closedir(proc);
  return static_cast<long>(limit.rlim_cur) - tasks;
}

std::string process_limit_cause() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return " (the limit on processes, ulimit -u, is reached)";
  }
  return " (the limit on processes, ulimit -u, is " + std::to_string(limit.rlim_cur) + ")";
}

}  // namespace outro
