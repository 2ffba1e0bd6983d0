// The show's entry: picks a front end, runs the show on it, exits with the show's status.
#include <span>

#include "host/program_entry.h"
#include "programs/launcher.h"

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  return outro::run_program_entry("outro", [&] { return outro::run_program(arguments); });
}
