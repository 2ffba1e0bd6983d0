// outro-render's entry: parses the command line and renders the show off-screen.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <vector>

#include "frontends/render/render_job.h"
#include "frontends/render/render_options.h"
#include "frontends/out_of_memory.h"

namespace {

int render(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const outro::RenderCommandLine command_line = outro::parse_render_command_line(args);
  if (command_line.help) {
    std::fputs(outro::render_help_text().c_str(), stdout);
    return 0;
  }
  if (command_line.version) {
    std::fputs("outro-render " OUTRO_VERSION "\n", stdout);
    return 0;
  }
  if (!command_line.error.empty()) {
    std::fprintf(stderr, "outro-render: %s\n", command_line.error.c_str());
    return outro::kRenderUsageError;
  }
  return outro::run_render(command_line.options, stderr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (const outro::HostStatus reserved = outro::reserve_stack(); !reserved) {
    std::fprintf(stderr, "outro-render: %s\n", reserved.error().message.c_str());
    return outro::kOutOfMemoryStatus;
  }
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a failed write (EFBIG), not as a death
  try {
    return render(argc, argv);
  } catch (const std::bad_alloc&) {
    // Unwinding has stopped ffmpeg and removed the unfinished outputs.
    std::fputs("outro-render: out of memory\n", stderr);
    return outro::kOutOfMemoryStatus;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "outro-render: internal error: %s\n", fault.what());
    return 70;
  }
}
