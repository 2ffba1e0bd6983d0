// Prints a ready picture lock to standard output: build/tests/print_picture_lock > tests/picture_lock.txt
// after an intended change of the pictures (the lock's test never writes the file).
#include <cstdio>
#include <string>

#include "picture_lock_lines.h"
#include "temp_folder.h"

int main() {
  const outro::testing::TempFolder folder;
  std::string why;
  const std::vector<std::string> lines = outro::testing::whole_show_lock_lines(folder.path(), why);
  if (lines.empty()) {
    std::fprintf(stderr, "print_picture_lock: %s\n", why.c_str());
    return 1;
  }
  std::fputs(std::string(outro::testing::kPictureLockHeader).c_str(), stdout);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
