// The page's program: plays the show again and again, as the visitor asks, with the final screen held between plays.
#include <malloc.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontends/web/page_bridge.h"
#include "frontends/web/page_files.h"
#include "frontends/web/page_settings.h"
#include "frontends/web/page_snapshots.h"
#include "frontends/web/web_front_end.h"
#include "host/exit_status.h"
#include "host/show_settings.h"
#include "session/show_session.h"
#include "show/show.h"

namespace outro {

namespace {

// The page's memory folders (page_files.h): the shipped credits, and the visitor's own file.
const std::filesystem::path kShippedCredits = "/credits";
const std::filesystem::path kVisitorCredits = "/visitor";

// Waits, yielding to the browser, until the visitor asks for a play; says which credits to use.
std::filesystem::path next_credits(const std::filesystem::path& last) {
  std::vector<std::uint8_t> file;
  for (;;) {
    switch (page::take_play_request(file)) {
      case page::PlayKind::again: return last;
      case page::PlayKind::shipped_credits: return kShippedCredits;
      case page::PlayKind::visitor_credits:
        page::store_file(kVisitorCredits.string(), kCreditsFileName, std::move(file));
        return kVisitorCredits;
      case page::PlayKind::none: break;
    }
    page::wait_for_visitor();
  }
}

// Plays the show from the start, again and again: after each show the final screen stays (the
// cursor blinking) until the visitor asks for a new play, which also ends a show still running.
// With ?loop=1 the show plays again on its own after a pause, the clock running on, until the
// visitor asks for a play, which starts the loop anew.
int play_on_request(const PageSettings& settings) {
  page::set_crt(settings.look == Look::crt);
  WebFrontEnd front_end({settings.look, settings.monitor, settings.scale});
  std::optional<PageSnapshots> snapshots;  // one set per play, numbered anew
  if (settings.snapshots) snapshots.emplace();
  const auto play_with = [&](const std::filesystem::path& credits) {
    return PlayPlan{start_clock(settings.start_ticks), credits, snapshots ? &*snapshots : nullptr};
  };
  // A link's credits are the first play's request.
  std::filesystem::path credits = page::play_requested() ? next_credits(kShippedCredits) : kShippedCredits;
  SessionPlan plan;
  plan.first = play_with(credits);
  plan.machine.stores_per_second = settings.stores_per_second;
  plan.machine.monitor = settings.monitor;
  plan.after = settings.loop ? AfterShow::loop : AfterShow::play_again;
  plan.play_started = [&](Machine&) {
    if (snapshots) snapshots.emplace();  // in its place: the plan's observer stays valid
    page::show_started();
  };
  plan.play_ended = [](Machine& machine, const ShowOutcome& outcome) {
    // The line reads as the native program's standard error does.
    const std::string error_line = outcome.error_line.empty() ? "" : "outro: " + outcome.error_line;
    page::show_ended(outcome.exit_status, error_line, static_cast<double>(machine.now().count()) / 1e6,
                     mallinfo().uordblks);
  };
  plan.next_play = [&]() -> std::optional<PlayPlan> {
    credits = next_credits(credits);
    return play_with(credits);
  };
  for (;;) {
    ShowSession(front_end, plan).run();  // a loop ends when the visitor asks for a play
    plan.first = *plan.next_play();
  }
}

}  // namespace

}  // namespace outro

int main() {
  outro::page::tell_code_page();
  std::vector<std::uint8_t> shipped = outro::page::shipped_credits();
  outro::page::tell_shipped_credits(shipped);
  outro::page::store_file(outro::kShippedCredits.string(), outro::kCreditsFileName, std::move(shipped));
  const auto settings = outro::read_page_settings();
  if (!settings) {
    // As the native program prints it: bytes that are no UTF-8 and controls escaped.
    outro::page::show_message(outro::readable_line(settings.error().message));
    return outro::kUsageStatus;
  }
  try {
    return outro::play_on_request(settings.value());
  } catch (const std::exception& fault) {
    outro::page::fail(std::string("The show stopped by an internal error (") + fault.what() +
                      "). Reloading starts it afresh.");
    return outro::kInternalErrorStatus;
  }
}
