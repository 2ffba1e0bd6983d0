// The display services: a text console with a cursor in screen modes 0 and 12, the switch between
// them, and clipped line drawing in mode 12. They act on `current_mode`, whatever the hardware shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/vga.h"
#include "services/run_time_error.h"

namespace outro {

// The screen modes the show asks the display services for, by the numbers it asks with.
enum class ScreenMode : int {
  text80x25 = 0,    // 80x25 text
  vga640x480 = 12,  // 640x480, 16 colours, 30 rows of text
};

// Text of the show: 8-bit code page 437 characters, shown byte for byte.
using Text = std::string;

inline constexpr int kTextRows640x480 = 30;

// What the services found at start-up, kept for the end of the show.
struct StartRecord {
  BiosMode mode = BiosMode::text80x25;
  int rows = kTextRows;
  CursorShape cursor_shape{};
};

class DisplayServices {
 public:
  // Takes the text mode found on the hardware as current_mode 0; neither switches nor clears.
  explicit DisplayServices(Machine& machine);

  StartRecord record_start() const;
  // Hides the hardware cursor for the rest of the run.
  void hide_cursor();
  // The end of the show: the start cursor shape and, if current_mode differs from the start
  // mode in mode or rows, the start mode again (which clears the screen).
  void restore_start(const StartRecord& start);

  void clear_screen();
  // The operations that can fail take the show's `site` of the call for the error report.

  // A given row must lie in the grid, a given column in 1..80; else error 5 and nothing moves.
  void locate(std::optional<int> row, std::optional<int> column, ErrorSite site);
  // Tests Ctrl+Break first: if it was requested, discards waiting keys and throws BreakRequest.
  void print_text(const Text& text);
  void end_line();
  // A code outside 0..255 is error 5.
  static Text char_of_code(int code, ErrorSite site);
  // A mode the adapter lacks is error 5.
  void set_screen_mode(ScreenMode m, ErrorSite site);
  // Outside mode 12 error 5; coordinates beyond the 16-bit range error 6.
  void draw_line(float x1, float y1, float x2, float y2, std::int16_t colour, ErrorSite site);

  ScreenMode current_mode() const { return current_mode_; }
  int rows() const { return rows_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool wrap_pending() const { return wrap_pending_; }
  std::uint8_t text_colour() const { return text_colour_; }
  void set_text_colour(std::uint8_t colour) { text_colour_ = colour; }

 private:
  void put_glyph(std::uint8_t code);
  void scroll_up();
  void next_row();               // column 1 of the next row, scrolling on the bottom row
  void complete_pending_wrap();
  void sync_hardware_cursor();
  void reset_window();

  Machine& machine_;
  Vga& vga_;
  ScreenMode current_mode_ = ScreenMode::text80x25;
  int rows_ = kTextRows;
  int row_ = 1;  // 1-based
  int column_ = 1;
  bool wrap_pending_ = false;
  std::uint8_t text_colour_ = 7;
};

}  // namespace outro
