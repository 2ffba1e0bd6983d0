// outro.exe's entry: the window (or off-screen), with the credits beside the program when the
// current folder has none, as when it is double-clicked in Explorer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>

#include "host/exit_status.h"
#include "host/program_entry.h"
#include "programs/launcher.h"
#include "programs/windows/windows_entry.h"

namespace {

constexpr const char* kCreditsName = "surpri~1.txt";

// OUTRO_CREDITS, unless set, names the program's folder when the current one has no credits.
void credits_beside_the_program() {
  const char* set = std::getenv("OUTRO_CREDITS");
  std::error_code unknown;
  if ((set && *set) || std::filesystem::exists(kCreditsName, unknown)) return;
  _wputenv_s(L"OUTRO_CREDITS", outro::program_folder().c_str());
}

int run(std::span<const char* const> arguments) {
  const char* display = std::getenv("OUTRO_DISPLAY");
  if (display && std::string_view(display) == "terminal") {
    std::fprintf(stderr, "outro: OUTRO_DISPLAY=terminal: the terminal face is not on Windows (window or offscreen)\n");
    return outro::kUsageStatus;
  }
  credits_beside_the_program();
  return outro::run_program(arguments);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  return outro::run_windows_program(L"outro",
                                    [&] { return outro::run_program_entry("outro", [&] { return run(arguments); }); });
}
