// The text console: printing, wrapping, end of line and scrolling in both modes; mode switches.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "run_time_error_of.h"

namespace outro {
namespace {

// Checks the console through its visible effects: each test drives the display services of a fresh
// machine, then compares cursor, screen text, pixels or keyboard queue with literal values. Rows
// and columns passed to locate count from 1, while pixel coordinates count from 0. The tests build
// on one another's subjects, from cursor movement and scrolling to break requests and mode
// switches, but share no state. The last ones also set the adapter's mode directly, so that the
// services' remembered mode and the real one disagree.
constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

using testing::MachineFixture;

// `s` may have at most kTextColumns bytes; a longer one would wrap the unsigned subtraction to a
// huge count.
std::string padded(const std::string& s) { return s + std::string(kTextColumns - s.size(), ' '); }

// One print from a given start, with the cursor and wrap state expected after it. The test checks
// `scrolls` only as zero or not, since the marker is gone after one row.
struct CursorCase {
  const char* name;
  int start_row, start_column;
  int length;
  bool end_line;
  int row, column;
  bool pending;
  int scrolls;  // how far a marker on row 1 moved up (it leaves the screen after one)
};

// Mode 0, 25 rows. A marker "M" stands at row 1 to detect scrolls.
TEST(Console, CursorAfterPrintAndEndLine) {
  // Text of up to 80 characters that does not fit moves to the next row whole: 10 from column 75
  // end at column 11 of row 4. Longer text is split: of 100 from column 75, 6 fill row 3, 80 fill
  // row 4 and 14 reach row 5, leaving column 15. Filling the bottom row delays the scroll; a
  // following end_line then scrolls twice, once for the wrap and once for itself.
  const CursorCase cases[] = {
      {"short text", 3, 1, 5, false, 3, 6, false, 0},
      {"text fills row", 3, 1, 80, false, 4, 1, false, 0},
      {"80 then end_line leaves an empty row", 3, 1, 80, true, 5, 1, false, 0},
      {"empty text then end_line moves one row", 3, 7, 0, true, 4, 1, false, 0},
      {"does not fit: end_line first", 3, 75, 10, false, 4, 11, false, 0},
      {"longer than 80 wraps in place", 3, 75, 100, false, 5, 15, false, 0},
      {"fills bottom row: wrap pending", 25, 1, 80, false, 25, 80, true, 0},
      {"pending wrap completed by end_line", 25, 1, 80, true, 25, 1, false, 2},
      {"end_line on bottom row scrolls", 25, 1, 3, true, 25, 1, false, 1},
      {"long text on bottom row scrolls", 25, 1, 90, false, 25, 11, false, 1},
  };
  for (const CursorCase& c : cases) {
    // A new machine for each case, so that no pending wrap or scrolled row carries over.
    MachineFixture m;
    m.display.clear_screen();
    m.display.print_text("M");
    m.display.locate(c.start_row, c.start_column, kSite);
    m.display.print_text(std::string(c.length, 'x'));
    if (c.end_line) m.display.end_line();
    EXPECT_EQ(m.display.cursor_row(), c.row) << c.name;
    EXPECT_EQ(m.display.cursor_column(), c.column) << c.name;
    EXPECT_EQ(m.display.wrap_pending(), c.pending) << c.name;
    EXPECT_EQ(m.text_row(1)[0] == 'M', c.scrolls == 0) << c.name;
  }
}

TEST(Console, TextModeScrollMovesRowsAndBlanksTheBottom) {
  MachineFixture m;
  m.display.clear_screen();
  for (int r = 1; r <= 25; ++r) {
    m.display.locate(r, 1, kSite);
    m.display.print_text("row " + std::to_string(r));
  }
  m.display.end_line();  // on row 25: scrolls
  EXPECT_EQ(m.text_row(1), padded("row 2"));
  EXPECT_EQ(m.text_row(24), padded("row 25"));
  EXPECT_EQ(m.text_row(25), padded(""));
  // Checked separately because text_row compares characters only; the blank row must also have the
  // normal attribute.
  EXPECT_EQ(m.machine.vga().cell(24, 0).attribute, 7);
}

// Six characters advance the cursor from column 1 to 7: the tab does not jump, and carriage return
// and line feed do not move to another place.
TEST(Console, ControlCodesAreGlyphs) {
  MachineFixture m;
  m.display.clear_screen();
  m.display.print_text(std::string("a\tb\r\n\x1a", 6));
  EXPECT_EQ(m.text_row(1).substr(0, 6), std::string("a\tb\r\n\x1a", 6));
  EXPECT_EQ(m.display.cursor_column(), 7);
}

// Row 30 covers pixel rows 464 to 479, as 29 * 16 = 464, so text there overlaps the drawn line.
// After the scroll by 16, the block's top is at 448 and the line at 463.
TEST(Console, Mode12DrawsWholeCellsAndScrollsLinesWithText) {
  MachineFixture m;
  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  m.display.draw_line(0, 479, 639, 479, 4, kSite);  // bottom pixel row
  m.display.locate(30, 1, kSite);
  m.display.print_text(std::string(1, '\xdb'));  // full block: all 8x16 dots lit
  EXPECT_EQ(m.pixel(0, 464), 15);
  EXPECT_EQ(m.pixel(7, 479), 15);
  // The block covers x 0 to 7 only, so the line still shows from x 8, where the next cell starts.
  EXPECT_EQ(m.pixel(8, 479), 4);
  m.display.print_text(" ");  // the whole cell is overwritten, background colour 0
  EXPECT_EQ(m.pixel(8, 479), 0);
  m.display.end_line();  // scrolls by 16 pixel rows
  EXPECT_EQ(m.pixel(0, 448), 15);
  EXPECT_EQ(m.pixel(100, 463), 4);
  EXPECT_EQ(m.pixel(100, 479), 0);
  EXPECT_EQ(m.display.cursor_row(), 30);
}

TEST(Console, LocateAndCharOfCodeRejectOutOfRange) {
  MachineFixture m;
  m.display.locate(3, 4, kSite);
  // The values lie just outside rows 1 to 25 and columns 1 to 80. A rejected call must leave both
  // coordinates alone, even where one of them was valid.
  const struct {
    int row, column;
  } bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
  for (auto b : bad) {
    SCOPED_TRACE(std::to_string(b.row) + "," + std::to_string(b.column));
    EXPECT_EQ(testing::error_number_of([&] { m.display.locate(b.row, b.column, kSite); }), 5);
    EXPECT_EQ(m.display.cursor_row(), 3);
    EXPECT_EQ(m.display.cursor_column(), 4);
  }
  // An omitted row keeps the current one.
  m.display.locate(std::nullopt, 9, kSite);
  EXPECT_EQ(m.display.cursor_row(), 3);
  EXPECT_EQ(m.display.cursor_column(), 9);
  EXPECT_EQ(DisplayServices::char_of_code(177, kSite), "\xb1");
  EXPECT_THROW(DisplayServices::char_of_code(256, kSite), RunTimeError);
  EXPECT_THROW(DisplayServices::char_of_code(-1, kSite), RunTimeError);
}

TEST(Console, BreakRequestStopsPrintingAndDiscardsKeys) {
  MachineFixture m;
  m.display.clear_screen();
  m.machine.keyboard().key_pressed({0x1E, 'a'});
  m.machine.keyboard().key_pressed({kScanScrollLockBreak, 0, true, false, false});
  // Only the 'a' is queued; the break key sets a request instead of waiting as a key.
  EXPECT_EQ(m.machine.keyboard().keys_waiting(), 1u);
  // The request is met before anything is drawn, which is why row 1 is still blank below.
  EXPECT_THROW(m.display.print_text("x"), BreakRequest);
  EXPECT_EQ(m.text_row(1), padded(""));
  EXPECT_EQ(m.machine.keyboard().keys_waiting(), 0u);
  EXPECT_NO_THROW(m.display.print_text("y"));  // the flag was cleared
}

TEST(Keyboard, OnlyCtrlAloneWithScanCode46IsABreak) {
  const struct {
    KeyPress key;
    bool breaks;
  } cases[] = {
      {{0x46, 0, true, false, false}, true},  {{0x46, 0, true, true, false}, false},
      {{0x46, 0, true, false, true}, false},  {{0x46, 0, false, false, false}, false},
      {{0x2E, 3, true, false, false}, false},  // Ctrl+C
  };
  for (const auto& c : cases) {
    // `c` must be a reference into the array for this subtraction to give the case's index.
    SCOPED_TRACE(::testing::Message() << "case " << &c - cases);
    Keyboard keyboard;
    keyboard.key_pressed(c.key);
    EXPECT_EQ(keyboard.take_break_request(), c.breaks);
    // A key that is no break must still arrive as an ordinary key press.
    EXPECT_EQ(keyboard.keys_waiting(), c.breaks ? 0u : 1u);
  }
}

TEST(SetScreenMode, SwitchesClearAndSameModeKeepsScreen) {
  MachineFixture m;
  m.display.print_text("kept?");
  m.display.set_screen_mode(ScreenMode::text80x25, kSite);  // same mode and rows: nothing cleared, cursor stays
  EXPECT_EQ(m.text_row(1).substr(0, 5), "kept?");
  EXPECT_EQ(m.display.cursor_column(), 6);

  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  EXPECT_EQ(m.machine.vga().mode(), BiosMode::planar640x480);
  EXPECT_EQ(m.display.rows(), 30);
  EXPECT_EQ(m.display.text_colour(), 15);
  EXPECT_FALSE(m.machine.vga().cursor_shape().visible());
  // A cursor away from home and a pixel in colour 3 would both be lost if the repeated call below
  // set the mode again.
  m.display.locate(10, 10, kSite);
  m.display.draw_line(0, 0, 10, 0, 3, kSite);
  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);  // no clear, cursor stays
  EXPECT_EQ(m.pixel(5, 0), 3);
  EXPECT_EQ(m.display.cursor_row(), 10);

  // A real switch resets everything: rows, colour and cursor return to the text defaults, and the
  // text printed at the start does not come back.
  m.display.set_screen_mode(ScreenMode::text80x25, kSite);
  EXPECT_EQ(m.machine.vga().mode(), BiosMode::text80x25);
  EXPECT_EQ(m.display.rows(), 25);
  EXPECT_EQ(m.display.text_colour(), 7);
  EXPECT_EQ(m.display.cursor_row(), 1);
  EXPECT_EQ(m.text_row(1), padded(""));
}

// The services go by the mode they last set, not by the adapter's. The Z tells the two apart: it
// survives a clear meant for mode 12 and goes only when the text mode is really set again.
TEST(SetScreenMode, StaleModeAfterADirectHardwareSwitch) {
  MachineFixture m;
  m.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  m.machine.vga().set_mode(BiosMode::linear320x200);  // behind the services' back
  m.machine.vga().set_mode(BiosMode::text80x25);
  m.machine.vga().cell(5, 5) = TextCell{'Z', 7};
  m.display.clear_screen();  // mode-12 clear: lands in picture memory, the text stays
  EXPECT_EQ(m.machine.vga().cell(5, 5).code, 'Z');
  m.display.set_screen_mode(ScreenMode::text80x25, kSite);  // (12, 30) differs from (0, 25): set again, cleared
  EXPECT_EQ(m.machine.vga().cell(5, 5).code, ' ');
  EXPECT_EQ(m.display.current_mode(), ScreenMode::text80x25);
}

// The refused switch must leave the remembered mode at text, or later calls would treat the screen
// as graphics.
TEST(SetScreenMode, AdapterWithout640x480IsError5) {
  MachineFixture m(0, MachineConfig{.stores_per_second = 0, .supports_640x480 = false});
  EXPECT_EQ(testing::error_number_of([&] { m.display.set_screen_mode(ScreenMode::vga640x480, kSite); }), 5);
  EXPECT_EQ(m.display.current_mode(), ScreenMode::text80x25);
}

}  // namespace
}  // namespace outro
