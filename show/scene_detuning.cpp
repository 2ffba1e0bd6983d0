// The detuning scene: title, message, a bar of ten shaded cells with 60 random flashes, "Ready to go...".
#include "show/error_sites.h"
#include "show/show.h"

namespace outro {

namespace {

// Writes the title and message as two lines, draws a row of ten idle cells beneath them, then
// fills one randomly chosen cell at a time for a tenth of a second. The fixed row 3 relies on the
// script having cleared the screen just before.
constexpr int kBarRow = 3;
constexpr int kIdleCell = 177;   // medium shade
constexpr int kFlashCell = 219;  // full block

}  // namespace

void scene_detuning(Show& show) {
  DisplayServices& display = show.display;
  display.print_text("KORVENT outro for Tremolux 2000...");
  display.end_line();
  display.print_text("Detuning your soundcard for optimal performance...");
  display.end_line();

  // Counting in the show-level `k` matters: scene_spiral takes its first angle and line colour
  // from the value left here.
  for_integer(show.vars.k, 1, 10, 1, [&] {
    display.locate(kBarRow, show.vars.k, sites::detuning_bar_locate);
    display.print_text(DisplayServices::char_of_code(kIdleCell, sites::detuning_bar_character));
    display.end_line();
  });

  std::int16_t flash = 0;
  for_integer(flash, 1, 60, 1, [&] {
    // A draw of 0.37 gives 1 + floor(3.7) = column 4.
    const std::int16_t column = to_int16(1 + floor_real(10 * show.timing.rnd()), sites::detuning_flash_column);
    display.locate(kBarRow, column, sites::detuning_flash_locate);
    display.print_text(DisplayServices::char_of_code(kFlashCell, sites::detuning_flash_character));
    display.end_line();
    show.timing.delay_seconds(0.1f, sites::detuning_flash_pause);
    display.locate(kBarRow, column, sites::detuning_restore_locate);
    display.print_text(DisplayServices::char_of_code(kIdleCell, sites::detuning_restore_character));
    display.end_line();
  });

  display.end_line();
  display.print_text("Ready to go...");
  display.end_line();
}

}  // namespace outro
