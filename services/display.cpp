// The text console of the display services: cursor, printing with wrap, end of line, scrolling, modes.
#include "services/display.h"

#include "services/run_time_error.h"

namespace outro {

namespace {
// Keeps a text console in video memory, in 80x25 text or in 640x480 graphics, with current_mode_
// choosing how glyphs, clearing and scrolling are done. Row and column are 1-based here and become
// 0-based on their way to the adapter. Filling the last column of the bottom row does not scroll
// at once: wrap_pending_ holds the scroll back until the next print_text or end_line, while
// locate, clear_screen and a mode switch drop it.
constexpr CursorShape kHiddenCursor{static_cast<std::uint8_t>(CursorShape::kHiddenBit), 0};
}

DisplayServices::DisplayServices(Machine& machine) : machine_(machine), vga_(machine.vga()) {
  const CursorPosition cursor = vga_.cursor();
  row_ = cursor.row + 1;
  column_ = cursor.column + 1;
}

StartRecord DisplayServices::record_start() const { return {vga_.mode(), rows_, vga_.cursor_shape()}; }

void DisplayServices::hide_cursor() { vga_.set_cursor_shape(kHiddenCursor); }

void DisplayServices::restore_start(const StartRecord& start) {
  const bool same_mode =
      current_mode_ == ScreenMode::text80x25 && start.mode == BiosMode::text80x25 && rows_ == start.rows;
  // With mode and rows unchanged only the cursor shape is put back, so the final text stays on the
  // screen.
  if (!same_mode) {
    vga_.set_mode(start.mode);
    current_mode_ = ScreenMode::text80x25;
    rows_ = start.rows;
    row_ = column_ = 1;
    wrap_pending_ = false;
    text_colour_ = 7;
    sync_hardware_cursor();
  }
  vga_.set_cursor_shape(start.cursor_shape);
}

void DisplayServices::clear_screen() {
  if (current_mode_ == ScreenMode::text80x25) {
    vga_.text().fill(TextCell{' ', text_colour_});
  } else {
    vga_.planar().fill(0);
  }
  row_ = column_ = 1;
  wrap_pending_ = false;
  sync_hardware_cursor();
}

void DisplayServices::locate(std::optional<int> row, std::optional<int> column, ErrorSite site) {
  if ((row && (*row < 1 || *row > rows_)) || (column && (*column < 1 || *column > kTextColumns))) {
    raise_error(ErrorNumber::illegal_function_call, site);
  }
  if (row) row_ = *row;
  if (column) column_ = *column;
  // An absent coordinate keeps its value, but even then a held-back scroll is dropped.
  wrap_pending_ = false;
  sync_hardware_cursor();
}

void DisplayServices::print_text(const Text& text) {
  machine_.poll_keys();
  Keyboard& keyboard = machine_.keyboard();
  // Tested before the pending scroll and the first glyph, so a break prints nothing of this text.
  if (keyboard.take_break_request()) {
    keyboard.discard_keys();
    throw BreakRequest{};
  }
  complete_pending_wrap();
  const auto length = static_cast<long>(text.size());
  // A text that fits a whole row but not the rest of this one starts on the next: from column 75,
  // 6 characters end at 80 and stay, 7 move down. Longer texts start at the cursor and wrap.
  if (column_ + length - 1 > kTextColumns && length <= kTextColumns) end_line();
  for (std::size_t i = 0; i < text.size(); ++i) {
    complete_pending_wrap();
    put_glyph(static_cast<std::uint8_t>(text[i]));
    if (++column_ > kTextColumns) {
      // Only the text's last character can leave a scroll pending; with more to come, next_row
      // scrolls at once.
      if (row_ == rows_ && i + 1 == text.size()) {
        column_ = kTextColumns;
        wrap_pending_ = true;  // the scroll waits for the next output or end of line
      } else {
        next_row();
      }
    }
  }
  sync_hardware_cursor();
}

void DisplayServices::end_line() {
  // After a pending wrap this scrolls twice, which leaves an empty row below the full one.
  complete_pending_wrap();
  next_row();
  sync_hardware_cursor();
}

Text DisplayServices::char_of_code(int code, ErrorSite site) {
  if (code < 0 || code > 255) raise_error(ErrorNumber::illegal_function_call, site);
  return Text(1, static_cast<char>(code));
}

void DisplayServices::set_screen_mode(ScreenMode m, ErrorSite site) {
  // Leaving the 30-row mode returns to kTextRows; other row counts are kept.
  const int target_rows =
      m == ScreenMode::vga640x480 ? kTextRows640x480 : (rows_ == kTextRows640x480 ? kTextRows : rows_);
  // Asking for the mode already in force resets the text colour but keeps picture and cursor.
  if (m == current_mode_ && target_rows == rows_) {
    reset_window();
    return;
  }
  const BiosMode target = m == ScreenMode::vga640x480 ? BiosMode::planar640x480 : BiosMode::text80x25;
  if (!vga_.supports(target)) raise_error(ErrorNumber::illegal_function_call, site);
  vga_.set_mode(target);
  vga_.set_cursor_shape(kHiddenCursor);
  current_mode_ = m;
  rows_ = target_rows;
  row_ = column_ = 1;
  wrap_pending_ = false;
  reset_window();
  sync_hardware_cursor();
}

void DisplayServices::reset_window() { text_colour_ = current_mode_ == ScreenMode::vga640x480 ? 15 : 7; }

void DisplayServices::put_glyph(std::uint8_t code) {
  if (current_mode_ == ScreenMode::text80x25) {
    vga_.cell(row_ - 1, column_ - 1) = TextCell{code, text_colour_};
  } else {
    // Only the low four bits count here: colour 0x1E draws in 14.
    vga_.write_glyph_planar(row_ - 1, column_ - 1, code, text_colour_ & 15);
  }
}

void DisplayServices::scroll_up() {
  if (current_mode_ == ScreenMode::text80x25) {
    vga_.scroll_text_up(rows_, text_colour_);
  } else {
    vga_.scroll_planar_up();
  }
}

void DisplayServices::next_row() {
  column_ = 1;
  if (row_ == rows_) {
    scroll_up();
  } else {
    ++row_;
  }
}

void DisplayServices::complete_pending_wrap() {
  if (!wrap_pending_) return;
  // row_ needs no change, since a wrap is left pending only on the bottom row.
  wrap_pending_ = false;
  scroll_up();
  column_ = 1;
}

void DisplayServices::sync_hardware_cursor() { vga_.set_cursor({row_ - 1, column_ - 1}); }

}  // namespace outro
