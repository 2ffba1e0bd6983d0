// The credits scroller: clears the spiral, prints the heading and runs the credits up, one entry per tick.
#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

namespace {

constexpr int kFirstEntryRow = 24;
constexpr int kTrailingEntries = 27;  // the empty entries after credit_count

}  // namespace

void scene_credits(Show& show) {
  DisplayServices& display = show.display;
  display.clear_screen();
  display.locate(1, std::nullopt, sites::credits_heading_locate);
  display.print_text("WE would really really really like to thank:");
  display.end_line();
  show.timing.delay_seconds(1.0f, sites::credits_heading_pause);

  display.locate(kFirstEntryRow, std::nullopt, sites::credits_entries_locate);
  const std::int16_t last_entry = wrap16(show.vars.credit_count + kTrailingEntries);
  std::int16_t entry = 0;
  for_integer(entry, 1, last_entry, 1, [&] {
    display.print_text(show.vars.credit_lines[static_cast<std::size_t>(entry)]);
    display.end_line();
    show.timing.delay_seconds(0.05f, sites::credits_entry_pause);
  });
  show.timing.delay_seconds(2.0f, sites::credits_end_pause);
}

}  // namespace outro
