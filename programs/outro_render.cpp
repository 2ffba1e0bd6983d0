// outro-render's entry: parses the command line and renders the show off-screen.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/render_tool/render_job.h"
#include "frontends/render_tool/render_options.h"
#include "host/program_entry.h"
#include "host/show_settings.h"

namespace {

// Writes `text` to standard output: 0, or kUsageStatus with one line when it cannot be
// written (a full disk, a closed output).
int print(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "outro-render: cannot write to standard output: %s\n",
               error != 0 ? std::strerror(error) : "write failed");
  return outro::kUsageStatus;
}

int render(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const outro::HostResult<outro::RenderCommandLine> command_line = outro::parse_render_command_line(args);
  if (!command_line) {
    std::fprintf(stderr, "outro-render: %s\n", outro::readable_line(command_line.error().message).c_str());
    return outro::kUsageStatus;
  }
  if (command_line->help) return print(outro::render_help_text());
  if (command_line->version) return print("outro-render " OUTRO_VERSION "\n");
  return outro::run_render(command_line->options, stderr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Unwinding from an exception stops ffmpeg and removes the unfinished outputs first.
  return outro::run_program_entry("outro-render", [&] { return render(argc, argv); });
}
