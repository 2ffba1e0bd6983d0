// The show's frame: start-up record, the error report screen, Ctrl+Break and the end sequence.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "offscreen/offscreen_run.h"
#include "show/show.h"
#include "show_fixture.h"

namespace outro {
namespace {

constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

// Row r (1-based) of the text cells without its trailing spaces.
std::string row_text(const Vga& vga, int r) {
  std::string row = testing::text_row(vga, r);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// A show as its script has it after start-up: the start screen recorded, the cursor hidden.
struct StartedShow : testing::ShowFixture {
  StartedShow() {
    show.start = show.display.record_start();
    show.display.hide_cursor();
  }
};

TEST(ErrorReport, RestoresTheStartScreenAndPrintsOneLine) {
  StartedShow f;
  f.show.display.set_screen_mode(ScreenMode::vga640x480, kSite);
  f.show.display.print_text("drawn in graphics");
  report_error(f.show, RunTimeError{ErrorNumber::file_not_found, ErrorSite{1342}, {}});
  end_show(f.show);
  const Vga& vga = f.machine.vga();
  EXPECT_EQ(vga.mode(), BiosMode::text80x25);
  EXPECT_EQ(row_text(vga, 1), "");
  EXPECT_EQ(row_text(vga, 2), "Error 53 at pgm-ctr: 1342");
  for (int r = 3; r <= kTextRows; ++r) EXPECT_EQ(row_text(vga, r), "") << r;
  EXPECT_EQ(vga.cell(1, 0).attribute, 7);
  EXPECT_TRUE(vga.cursor_shape().visible());
  EXPECT_EQ(vga.cursor(), (CursorPosition{1, 25}));  // no line end after the report
}

TEST(ErrorReport, StartsBelowTheCursorInTextMode) {
  StartedShow f;
  f.show.display.print_text("Ready to go...");
  f.show.display.end_line();
  report_error(f.show, RunTimeError{ErrorNumber::illegal_function_call, ErrorSite{4249}, {}});
  EXPECT_EQ(row_text(f.machine.vga(), 1), "Ready to go...");
  EXPECT_EQ(row_text(f.machine.vga(), 2), "");
  EXPECT_EQ(row_text(f.machine.vga(), 3), "Error 5 at pgm-ctr: 4249");
}

TEST(ErrorReport, StandardErrorLineNamesTheCause) {
  StartedShow f;
  const std::string line =
      describe_error(f.show, RunTimeError{ErrorNumber::file_not_found, ErrorSite{1342}, "No such file"});
  EXPECT_EQ(line.rfind("run-time error 53 at pgm-ctr: 1342: ", 0), 0u) << line;  // each program adds its name
  EXPECT_TRUE(line.ends_with(": No such file")) << line;
  EXPECT_NE(line.find("not found"), std::string::npos);
  EXPECT_NE(line.find("surpri~1.txt"), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(EndShow, RestoresTheCursorShapeAndKeepsTheTextScreen) {
  StartedShow f;
  f.show.display.print_text("POWER FAILURE...");
  f.show.display.end_line();
  EXPECT_FALSE(f.machine.vga().cursor_shape().visible());
  end_show(f.show);
  EXPECT_EQ(row_text(f.machine.vga(), 1), "POWER FAILURE...");
  EXPECT_EQ(f.machine.vga().cursor_shape(), CursorShape{});
  EXPECT_EQ(f.machine.vga().cursor(), (CursorPosition{1, 0}));
}

// The one run-time error an adapter can cause: the detuning scene stays, the report follows it.
TEST(WholeShow, AdapterWithout640x480EndsInError5AtTheSpiralsModeSwitch) {
  OffscreenOptions options;
  options.credits_directory = OUTRO_SOURCE_DIR "/data";
  options.supports_640x480 = false;
  const OffscreenResult result = run_offscreen(options);
  EXPECT_EQ(result.outcome.exit_status, 5);
  EXPECT_EQ(result.outcome.error_line.rfind("run-time error 5 at pgm-ctr: 4249: ", 0), 0u) << result.outcome.error_line;
  EXPECT_EQ(row_text(*result.final_screen, 4), "");
  EXPECT_EQ(row_text(*result.final_screen, 5), "Ready to go...");
  EXPECT_EQ(row_text(*result.final_screen, 6), "");
  EXPECT_EQ(row_text(*result.final_screen, 7), "Error 5 at pgm-ctr: 4249");
}

TEST(WholeShow, CtrlBreakBeforeTheFirstTextEndsWithNothingPrinted) {
  OffscreenOptions options;
  options.credits_directory = OUTRO_SOURCE_DIR "/data";
  options.keys.push_back({Nanos(0), KeyPress{kScanScrollLockBreak, 0, true, false, false}});
  const OffscreenResult result = run_offscreen(options);
  EXPECT_EQ(result.outcome.exit_status, 0);
  EXPECT_TRUE(result.outcome.error_line.empty());
  EXPECT_EQ(result.final_screen->mode(), BiosMode::text80x25);
  for (int r = 1; r <= kTextRows; ++r) EXPECT_EQ(row_text(*result.final_screen, r), "") << r;
  EXPECT_TRUE(result.final_screen->cursor_shape().visible());
}

TEST(WholeShow, CtrlCAndOtherKeysDoNothing) {
  OffscreenOptions quiet, typed;
  quiet.credits_directory = typed.credits_directory = OUTRO_SOURCE_DIR "/data";
  typed.keys.push_back({Nanos(0), KeyPress{0x2E, 3, true, false, false}});   // Ctrl+C
  typed.keys.push_back({Nanos(0), KeyPress{0x46, 0, true, true, false}});    // Ctrl+Shift+Scroll Lock
  typed.keys.push_back({Nanos(0), KeyPress{0x1C, 13, false, false, false}});  // Enter
  const OffscreenResult a = run_offscreen(quiet), b = run_offscreen(typed);
  EXPECT_EQ(a.outcome.exit_status, 0);
  EXPECT_EQ(b.outcome.exit_status, 0);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.final_screen->text(), b.final_screen->text());
}

}  // namespace
}  // namespace outro
