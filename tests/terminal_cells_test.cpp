// The terminal front end's pieces: the text grid as coloured characters, pictures fitted to the
// terminal, row-wise updates, the final lines, and the terminal given back when a session unwinds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/terminal/character_grid.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/row_painter.h"
#include "frontends/terminal/terminal_charset.h"
#include "frontends/terminal/tty_session.h"
#include "platform/monitor.h"
#include "platform/vga.h"
#include "platform/video_decoding.h"
#include "pseudo_terminal.h"

namespace outro {
namespace {

// Characters a terminal shows for `row`: control sequences removed, UTF-8 decoded.
std::u32string visible(const std::string& row) {
  std::u32string out;
  for (std::size_t i = 0; i < row.size();) {
    const auto byte = static_cast<unsigned char>(row[i]);
    if (byte == 0x1b && i + 1 < row.size() && row[i + 1] == '[') {
      i += 2;
      while (i < row.size() && !(row[i] >= 0x40 && row[i] <= 0x7e)) ++i;
      ++i;
      continue;
    }
    const int length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x7f >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(row[i + k]) & 0x3f);
    out += c;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The monitor's frame of `vga` at a refresh whose blink phase is `blink_on` (refresh 0 or 16).
const FinishedFrame& frame_of(Monitor& monitor, const Vga& vga, bool blink_on = true) {
  return monitor.refresh(vga, blink_on ? Nanos(0) : 16 * refresh_period(BiosMode::text80x25));
}

const TerminalCharset kUtf8("UTF-8");

CellRows text_cell_rows(const FinishedFrame& frame, const TerminalSize& terminal) {
  return character_rows(text_mode_grid(frame), terminal, kUtf8, ColourDepth::direct);
}

void put_text(Vga& vga, int row, int column, std::string_view codes, std::uint8_t attribute) {
  for (std::size_t i = 0; i < codes.size(); ++i)
    vga.cell(row, column + static_cast<int>(i)) = TextCell{static_cast<std::uint8_t>(codes[i]), attribute};
}

TEST(TerminalText, GridIsCentredWhenItFitsAndClippedToTheTopLeftWhenNot) {
  Vga vga;
  put_text(vga, 0, 0, "Title", 0x07);
  put_text(vga, 24, 79, "\xdb", 0x07);
  struct Case {
    TerminalSize terminal;
    int top, left, rows, columns;
  };
  for (const Case& c : {Case{{100, 40}, 8, 11, 25, 80}, Case{{80, 25}, 1, 1, 25, 80}, Case{{60, 20}, 1, 1, 20, 60}}) {
    SCOPED_TRACE(std::to_string(c.terminal.columns) + "x" + std::to_string(c.terminal.rows));
    Monitor monitor;
    const CellRows picture = text_cell_rows(frame_of(monitor, vga), c.terminal);
    EXPECT_EQ(picture.top, c.top);
    EXPECT_EQ(picture.left, c.left);
    ASSERT_EQ(static_cast<int>(picture.rows.size()), c.rows);
    for (const std::string& row : picture.rows) EXPECT_EQ(static_cast<int>(visible(row).size()), c.columns);
    EXPECT_EQ(visible(picture.rows[0]).substr(0, 6), U"Title ");
  }
  Monitor monitor;
  EXPECT_EQ(visible(text_cell_rows(frame_of(monitor, vga), {80, 25}).rows[24]).back(), U'\u2588');
}

TEST(TerminalText, CharactersAndColoursFollowTheCells) {
  Vga vga;
  put_text(vga, 0, 0, "\xb1\xdb\x01", 0x1e);  // yellow on blue
  put_text(vga, 0, 3, "B", 0x8c);             // blinking light red on black
  Monitor monitor;
  const std::string on = text_cell_rows(frame_of(monitor, vga, true), {80, 25}).rows[0];
  EXPECT_EQ(visible(on).substr(0, 5), U"\u2592\u2588\u263aB ");
  EXPECT_NE(on.find("38;2;255;255;85;48;2;0;0;170m"), std::string::npos) << on;
  EXPECT_NE(on.find("38;2;255;85;85;48;2;0;0;0m"), std::string::npos) << on;
  EXPECT_NE(on.find("\x1b[38;2;170;170;170m "), std::string::npos) << on;  // the blank cells, on the same black
  // In the off phase the blinking character takes its background colour.
  const std::string off = text_cell_rows(frame_of(monitor, vga, false), {80, 25}).rows[0];
  EXPECT_EQ(off.find("38;2;255;85;85"), std::string::npos) << off;
  EXPECT_NE(off.find("38;2;0;0;0;48;2;0;0;0mB"), std::string::npos) << off;
}

// The most parameters of any SGR sequence in `bytes` (some terminals ignore a sequence of more than 10).
int most_sgr_parameters(const std::string& bytes) {
  int most = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    most = std::max(most, static_cast<int>(std::count(bytes.begin() + static_cast<long>(at),
                                                      bytes.begin() + static_cast<long>(end), ';')) +
                              1);
  }
  return most;
}

TEST(TerminalText, NoSgrSequenceHasMoreThanTenParameters) {
  Vga vga;
  put_text(vga, 0, 0, "ab", 0x1e);
  put_text(vga, 0, 2, "cd", 0x1c);  // a new foreground alone
  put_text(vga, 0, 4, "ef", 0x4c);  // a new background alone
  put_text(vga, 0, 6, "gh", 0x07);  // both new
  Monitor monitor;
  const std::string row = text_cell_rows(frame_of(monitor, vga), {80, 25}).rows[0];
  EXPECT_EQ(most_sgr_parameters(row), 10) << row;
  EXPECT_NE(row.find("\x1b[38;2;255;85;85mcd"), std::string::npos) << row;
  EXPECT_NE(row.find("\x1b[48;2;170;0;0mef"), std::string::npos) << row;
}

TEST(TerminalText, FinalLinesAreTheRowsAPromptWouldFollow) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> rows;  // row, text
    CursorPosition cursor;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"finale", {{0, "POWER FAILURE..."}}, {1, 0}, "POWER FAILURE...\n"},
      {"error report", {{1, "Error 53 at pgm-ctr: 12"}}, {1, 23}, "\nError 53 at pgm-ctr: 12\n"},
      {"cleared screen", {}, {0, 0}, ""},
      {"cursor below the text", {{0, "a"}}, {3, 0}, "a\n\n\n"},
      {"text below the cursor", {{0, "\xb1 x"}, {4, "z"}}, {1, 0}, "\u2592 x\n\n\n\nz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vga vga;
    for (const auto& [row, text] : c.rows) put_text(vga, row, 0, text, 0x07);
    vga.set_cursor(c.cursor);
    Monitor monitor;
    EXPECT_EQ(final_text_lines(frame_of(monitor, vga), kUtf8), c.expected);
  }
}

TEST(TerminalPicture, FillsTheLargestFourByThreeAreaCentred) {
  PictureCells pictures(ColourDepth::direct, true);
  IndexedFrame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 1);
  frame.palette = {Rgb8{0, 0, 0}, Rgb8{255, 255, 255}};
  struct Case {
    TerminalSize terminal;
    int top, left, rows, columns;
  };
  // Cells of unknown pixel size count as twice as high as wide.
  for (const Case& c : {Case{{100, 40}, 2, 1, 37, 100}, Case{{200, 30}, 1, 61, 30, 80}}) {
    SCOPED_TRACE(std::to_string(c.terminal.columns) + "x" + std::to_string(c.terminal.rows));
    const CellRows picture = pictures.draw(frame, c.terminal, PictureKind::symbols);
    EXPECT_EQ(picture.top, c.top);
    EXPECT_EQ(picture.left, c.left);
    ASSERT_EQ(static_cast<int>(picture.rows.size()), c.rows);
    for (const std::string& row : picture.rows) {
      EXPECT_EQ(static_cast<int>(visible(row).size()), c.columns);
      EXPECT_NE(row.find(";2;255;255;255"), std::string::npos) << "a white picture in true colour";
    }
  }
}

TEST(TerminalPicture, ImagesWhereTheTerminalHasThemAndItsPixelSizeIsKnown) {
  IndexedFrame frame;
  frame.width = 640;
  frame.height = 480;
  frame.pixels.assign(640 * 480, 1);
  frame.palette.assign(16, Rgb8{0, 0, 170});
  struct Case {
    std::string term;
    TerminalSize terminal;
    std::string starts;  // how the single row of the image begins
    bool clears_images;  // afterwards
    int top, left;
  };
  const std::vector<Case> cases = {
      // Cells of 8x16 pixels; the bottom row is kept free. The sixel image is the frame's own
      // 640x480 pixels (80x30 cells), begun in black; the kitty image is scaled to 100x37 cells.
      {"TERM=foot", {100, 40, 800, 640}, "\x1b[48;2;0;0;0m\x1bP", false, 5, 11},
      {"TERM=xterm-kitty", {100, 40, 800, 640}, "\x1b_Ga=d,d=A,q=2\x1b\\\x1b_G", true, 2, 1},
      // Without the pixel size only symbols can be placed.
      {"TERM=foot", {100, 40, 0, 0}, "", false, 2, 1},
      {"TERM=xterm-256color", {100, 40, 800, 640}, "", false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term + (c.terminal.pixel_width ? " with" : " without") + " pixel size");
    std::string term = c.term;
    char* environment[] = {term.data(), nullptr};
    PictureCells pictures(ColourDepth::direct, true);
    const CellRows picture = pictures.draw(frame, c.terminal, graphics_named_by(environment));
    EXPECT_EQ(!pictures.clear_images().empty(), c.clears_images);
    EXPECT_TRUE(pictures.clear_images().empty()) << "the images were removed";
    if (c.starts.empty()) {
      EXPECT_EQ(picture.rows.size(), 37u);
      continue;
    }
    ASSERT_EQ(picture.rows.size(), 1u);
    EXPECT_EQ(picture.rows[0].rfind(c.starts, 0), 0u) << picture.rows[0].substr(0, 40);
    EXPECT_EQ(picture.top, c.top);
    EXPECT_EQ(picture.left, c.left);
  }
}

TEST(TerminalRows, OnlyChangedRowsAreSentAgain) {
  RowPainter painter;
  CellRows picture{3, 5, {"aa", "bb", "cc"}};
  std::string out;
  painter.paint(picture, out);
  EXPECT_EQ(out, "\x1b[3;5Haa\x1b[4;5Hbb\x1b[5;5Hcc");
  picture.rows[1] = "BB";
  out.clear();
  painter.paint(picture, out);
  EXPECT_EQ(out, "\x1b[4;5HBB");
  out.clear();
  painter.paint(picture, out);
  EXPECT_EQ(out, "");
  painter.forget();  // the screen was cleared
  out.clear();
  painter.paint(picture, out);
  EXPECT_EQ(out, "\x1b[3;5Haa\x1b[4;5HBB\x1b[5;5Hcc");
}

TEST(TerminalSession, RawWhileOpenAndGivenBackWhenAnExceptionUnwindsIt) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.opened());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  try {
    TtySession session(pty.slave(), pty.slave(), true);
    session.take();
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    // Ctrl+C arrives as a byte, not as a signal.
    ASSERT_EQ(write(pty.master(), "k\x03", 2), 2);
    pollfd ready{pty.slave(), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    std::string typed;
    for (int i = 0; i < 50 && typed.size() < 2; ++i) {
      typed += session.read_available();
      if (typed.size() < 2) poll(&ready, 1, 100);
    }
    EXPECT_EQ(typed, "k\x03");
    ASSERT_TRUE(session.write_within("frame", 1000));
    throw std::runtime_error("fault in the show");
  } catch (const std::runtime_error&) {
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  const std::string shown = pty.read_master();
  const std::size_t enter = shown.find("\x1b[?1049h");
  const std::size_t frame = shown.find("frame");
  const std::size_t leave = shown.find("\x1b[?1049l");
  ASSERT_NE(enter, std::string::npos) << shown;
  ASSERT_NE(leave, std::string::npos) << shown;
  EXPECT_LT(enter, frame);
  EXPECT_LT(frame, leave);
  EXPECT_NE(shown.find("\x1b[?25l"), std::string::npos);         // cursor hidden while open
  EXPECT_NE(shown.find("\x1b[?25h", frame), std::string::npos);  // and shown again
}

}  // namespace
}  // namespace outro
