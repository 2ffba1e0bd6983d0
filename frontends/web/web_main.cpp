// The page's program: plays the show again and again, as the visitor asks, with the final screen held between plays.
#include <emscripten.h>
#include <emscripten/stack.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/program_entry.h"
#include "frontends/show_settings.h"
#include "frontends/web/page_bridge.h"
#include "frontends/web/page_settings.h"
#include "frontends/web/page_snapshots.h"
#include "frontends/web/web_front_end.h"
#include "show/show.h"

namespace outro {

namespace {

// Where --embed-file puts the shipped credits, and where a visitor's own file goes.
const std::filesystem::path kShippedCredits = "/credits";
const std::filesystem::path kVisitorCredits = "/visitor";

// Stores the visitor's file as surpri~1.txt, whole or not at all: written under a temporary name,
// then renamed over the last one.
HostStatus store_visitor_file(const std::vector<std::uint8_t>& bytes) {
  const std::string folder = kVisitorCredits.string();
  const std::string file = folder + "/" + kCreditsFileName;
  const std::string part = file + ".part";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return HostError{"cannot store the chosen file: " + std::string(std::strerror(errno))};
  }
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  const int write_errno = errno;
  if (fd >= 0) ::close(fd);
  if (!written || ::rename(part.c_str(), file.c_str()) != 0) {
    const std::string why = std::strerror(written ? errno : write_errno);
    ::unlink(part.c_str());
    return HostError{"cannot store the chosen file: " + why};
  }
  return {};
}

// A play that a request of the visitor ends unwinds by an exception (HostQuit) through frames that
// Asyncify suspended and resumed. The runtime's catch of it puts the stack pointer back where it was
// when those frames were last resumed, not where the play began: about 380 KB of the stack lost per
// play, until it runs out. The page's loop therefore sets it back itself after every play.
// clang-format off
EM_JS(void, set_stack_pointer, (std::uintptr_t stack_pointer), { stackRestore(stack_pointer); });
// clang-format on

// One show from the start; then the final screen stays (the cursor blinking) until the visitor asks
// for a new play, which ends this one by HostQuit.
[[noreturn]] void play(const PageSettings& settings, const std::filesystem::path& credits) {
  WebFrontEnd front_end;
  MachineConfig config;
  config.stores_per_second = settings.stores_per_second;
  Machine machine(front_end, start_clock(settings.start_ticks), config);
  PageSnapshots snapshots;
  Show show(machine, ShowOptions{credits, settings.snapshots ? &snapshots : nullptr});
  page::show_started();
  const ShowOutcome outcome = run_show(show);
  // The line reads as the native program's standard error does.
  const std::string error_line = outcome.error_line.empty() ? "" : "outro: " + outcome.error_line;
  page::show_ended(outcome.exit_status, error_line, static_cast<double>(machine.now().count()) / 1e6,
                   mallinfo().uordblks);
  for (;;) machine.wait_for_tick_change();
}

// Waits, yielding to the browser, until the visitor asks for a play; says which credits to use.
std::filesystem::path next_credits(const std::filesystem::path& last) {
  std::vector<std::uint8_t> file;
  for (;;) {
    switch (page::take_play_request(file)) {
      case page::PlayKind::again: return last;
      case page::PlayKind::visitor_credits:
        if (const HostStatus stored = store_visitor_file(file); !stored) {
          page::show_message(stored.error().message);
          break;
        }
        return kVisitorCredits;
      case page::PlayKind::none: break;
    }
    emscripten_sleep(50);
  }
}

}  // namespace

}  // namespace outro

int main() {
  const auto settings = outro::read_page_settings();
  if (!settings) {
    outro::page::show_message(settings.error().message);
    return 2;
  }
  std::filesystem::path credits = outro::kShippedCredits;
  const std::uintptr_t stack_pointer = emscripten_stack_get_current();
  for (;;) {
    try {
      outro::play(settings.value(), credits);
    } catch (const outro::HostQuit&) {
      outro::set_stack_pointer(stack_pointer);
      credits = outro::next_credits(credits);
    } catch (const std::exception& fault) {
      outro::page::show_message(std::string("internal error: ") + fault.what());
      return outro::kInternalErrorStatus;
    }
  }
}
