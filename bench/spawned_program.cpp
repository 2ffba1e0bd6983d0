// Starting the benchmarks' child programs with posix_spawnp.
#include "bench/spawned_program.h"

#include <fcntl.h>
#include <spawn.h>

namespace outro::bench {

pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    int silenced_fd) {
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (silenced_fd != -1) posix_spawn_file_actions_addopen(&actions, silenced_fd, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

}  // namespace outro::bench
