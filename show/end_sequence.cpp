// The end sequence and the run-time error report.
#include <string>

#include "show/show.h"

namespace outro {

void report_error(Show& show, const RunTimeError& error) {
  show.display.restore_start(show.start);
  show.display.set_text_colour(7);
  show.display.end_line();
  show.display.print_text("Error");
  show.display.print_text(" " + std::to_string(error.number()));
  const std::uint32_t position = error.position();
  // Position 0, the default in RunTimeError, leaves the place out; file_not_found at credits_open
  // prints "Error 53 at pgm-ctr: 1342".
  if (position != 0) {
    show.display.print_text(" at pgm-ctr:");
    show.display.print_text(" " + std::to_string(position));
  }
}

void end_show(Show& show) {
  // load_credits closes the file on success and failure alike, so after it this close is a repeat.
  show.credits_file.close();
  show.display.restore_start(show.start);
}

}  // namespace outro
