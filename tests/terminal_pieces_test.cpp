// The terminal front end's bounds and readings: usable sizes, picture plans, glyph screens read
// back as characters, the locale's character set, plain lines for terminals without cursor
// addressing, block symbols, kitty images, and key reading that never waits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "frontends/terminal/block_symbols.h"
#include "frontends/terminal/glyph_screen.h"
#include "frontends/terminal/kitty_image.h"
#include "frontends/terminal/picture_cells.h"
#include "frontends/terminal/plain_rows_log.h"
#include "frontends/terminal/terminal_answers.h"
#include "frontends/terminal/terminal_charset.h"
#include "frontends/terminal/terminal_type.h"
#include "frontends/terminal/tty_session.h"
#include "platform/font.h"
#include "pseudo_terminal.h"

namespace outro {
namespace {

TEST(TerminalSize, NoSizeIsEightyByTwentyFiveAndAbsurdPixelSizesAreNotReported) {
  struct Case {
    int columns, rows, pixel_width, pixel_height;
    TerminalSize expected;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, {80, 25, 0, 0}},
      {0, 40, 800, 640, {80, 25, 0, 0}},
      {100, 40, 800, 640, {100, 40, 800, 640}},
      {80, 25, 65535, 65535, {80, 25, 0, 0}},
      {80, 25, 20000, 20000, {80, 25, 0, 0}},
      {240, 60, 3840, 2160, {240, 60, 3840, 2160}},
      {500, 200, 100, 100, {500, 200, 0, 0}},  // cells under a pixel
      {1, 1, 8, 16, {1, 1, 8, 16}},
      {65535, 65535, 0, 0, {65535, 65535, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells, " + std::to_string(c.pixel_width) +
                 "x" + std::to_string(c.pixel_height) + " px");
    EXPECT_EQ(usable_size(c.columns, c.rows, c.pixel_width, c.pixel_height), c.expected);
  }
}

TEST(TerminalPicturePlan, PicturesStayWithinTheTerminalAndASmallMultipleOfTheSource) {
  struct Case {
    const char* name;
    PictureKind best;
    int frame_width, frame_height;
    TerminalSize terminal;
    PictureKind kind;
    int columns, rows, pixel_width, pixel_height;
  };
  const std::vector<Case> cases = {
      // kitty carries the frame's own pixels whatever the terminal's size; the terminal scales.
      {"kitty 4K", PictureKind::kitty, 640, 480, {240, 60, 3840, 2160}, PictureKind::kitty, 177, 59, 640, 480},
      {"kitty 320x200", PictureKind::kitty, 320, 200, {240, 60, 3840, 2160}, PictureKind::kitty, 177, 59, 320, 200},
      // ... and fewer where the cells hold fewer.
      {"kitty small", PictureKind::kitty, 640, 480, {40, 13, 320, 208}, PictureKind::kitty, 32, 12, 256, 192},
      // A sixel image is at most twice the source and 640 pixels wide.
      {"sixel 4K", PictureKind::sixel, 640, 480, {240, 60, 3840, 2160}, PictureKind::sixel, 39, 13, 624, 468},
      {"sixel 320x200", PictureKind::sixel, 320, 200, {240, 60, 3840, 2160}, PictureKind::sixel, 39, 13, 624, 468},
      {"sixel 320x200 small cells",
       PictureKind::sixel,
       320,
       200,
       {200, 60, 1000, 600},
       PictureKind::sixel,
       128,
       48,
       640,
       480},
      {"sixel fits", PictureKind::sixel, 640, 480, {100, 40, 800, 640}, PictureKind::sixel, 80, 30, 640, 480},
      // Without a pixel size only symbols, of at most 320x120 cells.
      {"no pixel size", PictureKind::kitty, 640, 480, {100, 40, 0, 0}, PictureKind::symbols, 100, 37, 0, 0},
      {"huge", PictureKind::symbols, 640, 480, {65535, 65535, 0, 0}, PictureKind::symbols, 320, 120, 0, 0},
      {"one cell", PictureKind::sixel, 640, 480, {1, 1, 8, 16}, PictureKind::sixel, 1, 1, 8, 16},
      {"one cell of symbols", PictureKind::symbols, 640, 480, {1, 1, 0, 0}, PictureKind::symbols, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);  // 4K: cells of 16x36 pixels
    const PicturePlan plan = plan_picture(c.best, c.frame_width, c.frame_height, c.terminal);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.columns, c.columns);
    EXPECT_EQ(plan.rows, c.rows);
    EXPECT_EQ(plan.pixel_width, c.pixel_width);
    EXPECT_EQ(plan.pixel_height, c.pixel_height);
    EXPECT_GE(plan.top, 1);
    EXPECT_GE(plan.left, 1);
    EXPECT_LE(plan.left + plan.columns - 1, c.terminal.columns);
    EXPECT_LE(plan.top + plan.rows - 1, c.terminal.rows);
  }
}

// A 640x480 frame with `text` drawn in the font from cell (row, column) in `colour` on colour 0.
void draw_text(IndexedFrame& frame, int row, int column, std::string_view text, std::uint8_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i)
    for (int y = 0; y < kGlyphHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x)
        if (glyph_row(static_cast<std::uint8_t>(text[i]), y) & (0x80 >> x))
          frame.pixels[static_cast<std::size_t>((row * 16 + y) * 640 + (column + static_cast<int>(i)) * 8 + x)] =
              colour;
}

IndexedFrame blank_frame() {
  IndexedFrame frame;
  frame.width = 640;
  frame.height = 480;
  frame.pixels.assign(640 * 480, 0);
  for (int i = 0; i < 16; ++i)
    frame.palette.push_back(Rgb8{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i), 0});
  return frame;
}

TEST(TerminalGlyphScreen, AScreenOfGlyphsReadsAsCharactersInTheirColours) {
  const GlyphReader reader;
  IndexedFrame frame = blank_frame();
  draw_text(frame, 0, 0, "WE thank:", 15);
  draw_text(frame, 29, 78, "\xdb\xb1", 9);  // block glyphs, in the last cells
  const std::optional<CharacterGrid> grid = reader.read(frame);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columns, 80);
  EXPECT_EQ(grid->rows, 30);
  const std::vector<std::string> rows = plain_rows(*grid, TerminalCharset("UTF-8"));
  EXPECT_EQ(rows[0], "WE thank:");
  EXPECT_EQ(rows[29], std::string(78, ' ') + "\u2588\u2592");
  EXPECT_EQ(grid->at(0, 0).foreground, frame.palette[15]);
  EXPECT_EQ(grid->at(0, 0).background, frame.palette[0]);
  EXPECT_EQ(grid->at(29, 79).foreground, frame.palette[9]);
  EXPECT_EQ(grid->at(5, 5).code, ' ');
}

TEST(TerminalGlyphScreen, AnythingButGlyphsInOneColourStaysAPicture) {
  const GlyphReader reader;
  struct Case {
    const char* name;
    std::function<void(IndexedFrame&)> change;
  };
  const std::vector<Case> cases = {
      {"a stray dot", [](IndexedFrame& f) { f.pixels[100 * 640 + 100] = 3; }},
      {"a glyph out of its cell",
       [](IndexedFrame& f) {
         draw_text(f, 2, 2, "A", 7);
         std::rotate(f.pixels.begin(), f.pixels.begin() + 1, f.pixels.end());  // one dot left
       }},
      {"two colours in a cell",
       [](IndexedFrame& f) {
         draw_text(f, 2, 2, "A", 7);
         draw_text(f, 2, 2, ".", 12);  // the dot overlaps no set dot of A but shares its cell
       }},
      {"a line across cells", [](IndexedFrame& f) { std::fill_n(f.pixels.begin() + 200 * 640 + 3, 13, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedFrame frame = blank_frame();
    c.change(frame);
    EXPECT_FALSE(reader.read(frame));
  }
  IndexedFrame small = blank_frame();
  small.width = 320;
  small.height = 200;
  small.pixels.resize(320 * 200);
  EXPECT_FALSE(reader.read(small)) << "only 640x480 screens hold 8x16 cells";
}

TEST(TerminalCharsetTest, OutsideUtf8EachCharacterIsTheLocalesOwnOrAnAsciiStandIn) {
  const std::string all = [] {
    std::string codes;
    for (int code = 0; code < 256; ++code) codes += static_cast<char>(code);
    return codes;
  }();
  const TerminalCharset ascii("ANSI_X3.4-1968");
  EXPECT_FALSE(ascii.utf8());
  for (int code = 0; code < 256; ++code) {
    const std::string& bytes = ascii.bytes_of(static_cast<std::uint8_t>(code));
    ASSERT_EQ(bytes.size(), 1u) << code;
    EXPECT_GE(bytes[0], 0x20) << code;
    EXPECT_LT(bytes[0], 0x7f) << code;
  }
  EXPECT_EQ(ascii.convert("Ready \xb1\xdb\x82"), "Ready :#e");
  const TerminalCharset latin1("ISO-8859-1");
  EXPECT_EQ(latin1.convert("\x82\xb1 A"), "\xe9: A") << "é is Latin-1's own; the shade is not";
  EXPECT_EQ(TerminalCharset("UTF-8").convert("\x82\xb1"), "\u00e9\u2592");
  EXPECT_EQ(TerminalCharset("UTF-8").convert(std::string(1, '\0')), " ") << "code 0 is a blank, never a NUL byte";
  EXPECT_EQ(ascii.convert(all).size(), 256u);
}

TEST(TerminalPlainRows, RowsArePrintedAsTheyChangeAndScrollsPrintOnlyWhatCameIn) {
  PlainRowsLog log;
  using Rows = std::vector<std::string>;
  struct Step {
    Rows screen;
    std::string printed;
  };
  const std::vector<Step> steps = {
      {{"", "", "", ""}, ""},              // a cleared screen prints nothing
      {{"Title", "", "", ""}, "Title\n"},  // rows that change to text
      {{"Title", "", "", ""}, ""},         // nothing changed
      {{"Title", "Detuning", "::::", ""}, "Detuning\n::::\n"},
      {{"Title", "Detuning", ":#::", ""}, ":#::\n"},
      {{"Title", "Detuning", ":#::", "alpha"}, "alpha\n"},
      {{"Detuning", ":#::", "alpha", "beta"}, "beta\n"},  // moved up one row: the new one only
      {{"alpha", "beta", "", ""}, ""},                    // moved up two, blank rows came in
      {{"alpha", "beta", "", "gamma"}, "gamma\n"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(log.lines_for(steps[i].screen), steps[i].printed);
  }
  log.forget();  // a picture was shown meanwhile
  EXPECT_EQ(log.lines_for({"x", "", "y", ""}), "x\ny\n");
}

TEST(TerminalBlockSymbols, OnePixelLinesStayBrightInEveryColourDepth) {
  IndexedFrame frame = blank_frame();
  frame.palette[12] = Rgb8{255, 85, 85};
  for (int x = 0; x < 640; ++x) frame.pixels[static_cast<std::size_t>(100 * 640 + x)] = 12;  // one row lit
  struct Case {
    ColourDepth depth;
    bool utf8;
    std::string colour;  // how the line's colour is named
  };
  for (const Case& c :
       {Case{ColourDepth::direct, true, "38;2;255;85;85"}, Case{ColourDepth::indexed256, true, "38;5;203"},
        Case{ColourDepth::indexed16, true, "91"}, Case{ColourDepth::direct, false, "48;2;255;85;85"}}) {
    SCOPED_TRACE(c.colour);
    // 40x15 cells of 16x32 source pixels, halves of 16x16: row 100 lies in the upper half of row 3.
    const std::vector<std::string> rows = block_symbol_rows(frame, 40, 15, c.depth, c.utf8);
    ASSERT_EQ(rows.size(), 15u);
    const std::string& lit = rows[3];
    EXPECT_NE(lit.find(c.colour), std::string::npos) << lit;
    EXPECT_EQ(lit.find("\u2580") != std::string::npos, c.utf8) << "upper halves only in UTF-8";
    for (const std::string& row : rows) {
      EXPECT_EQ(row.substr(row.size() - 4), "\x1b[0m");
      if (!c.utf8) {
        EXPECT_EQ(std::count_if(row.begin(), row.end(), [](char b) { return (b & 0x80) != 0; }), 0);
      }
    }
    EXPECT_EQ(rows[0].find("38;"), std::string::npos) << "blank rows are spaces on colour 0: " << rows[0];
  }
}

TEST(TerminalBlockSymbols, ThinLinesAndDotsWinOverBlackWhateverItsIndex) {
  // The 320x200 screen's default palette: 16 is black, 17 the darkest grey, 31 white.
  IndexedFrame frame;
  frame.width = 320;
  frame.height = 200;
  frame.palette.assign(256, Rgb8{0, 0, 0});
  frame.palette[17] = Rgb8{20, 20, 20};
  frame.palette[31] = Rgb8{255, 255, 255};
  frame.palette[40] = Rgb8{255, 0, 0};
  struct Case {
    const char* name;
    std::uint8_t black;                       // the picture's background
    std::vector<std::pair<int, int>> pixels;  // x, y in colour `colour`
    std::uint8_t colour;
    std::string seen;  // in the half cell at (0, 0) of 64x20 cells (halves of 5x5 pixels)
  };
  std::vector<std::pair<int, int>> row;
  for (int x = 0; x < 5; ++x) row.push_back({x, 2});
  const std::vector<Case> cases = {
      {"a one-row line on black 16", 16, row, 31, "38;2;255;255;255"},
      {"a one-row line on black 0", 0, row, 31, "38;2;255;255;255"},
      {"the fading dot's last grey", 16, {{2, 2}}, 17, "38;2;20;20;20"},
      {"nothing lit", 16, {}, 16, "48;2;0;0;0m "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame.pixels.assign(320 * 200, c.black);
    for (const auto& [x, y] : c.pixels) frame.pixels[static_cast<std::size_t>(y * 320 + x)] = c.colour;
    const std::vector<std::string> rows = block_symbol_rows(frame, 64, 20, ColourDepth::direct, true);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].rfind("\x1b[" + c.seen, 0), 0u) << rows[0].substr(0, 60);
  }
  // Among lit colours the one covering most pixels wins: two red rows against one white.
  frame.pixels.assign(320 * 200, 16);
  for (int x = 0; x < 5; ++x) {
    frame.pixels[static_cast<std::size_t>(x)] = 31;
    frame.pixels[static_cast<std::size_t>(320 + x)] = frame.pixels[static_cast<std::size_t>(640 + x)] = 40;
  }
  EXPECT_EQ(block_symbol_rows(frame, 64, 20, ColourDepth::direct, true)[0].rfind("\x1b[38;2;255;0;0", 0), 0u);
}

TEST(TerminalColours, TheTypesColourCountRaisedTo24BitOnlyByWhatSaysSo) {
  struct Case {
    int colors;
    bool direct_flag;
    const char* colorterm;
    ColourDepth expected;
  };
  const std::vector<Case> cases = {
      {-1, false, "", ColourDepth::none},  // vt100
      {-1, false, "truecolor", ColourDepth::none}, {2, false, "", ColourDepth::none},
      {8, false, "", ColourDepth::indexed8},  // xterm, linux, screen
      {16, false, "", ColourDepth::indexed16},     {88, false, "", ColourDepth::indexed16},
      {256, false, "", ColourDepth::indexed256},   {256, true, "", ColourDepth::direct},  // RGB or Tc
      {1 << 24, false, "", ColourDepth::direct},   {8, false, "truecolor", ColourDepth::direct},
      {256, false, "24bit", ColourDepth::direct},  {256, false, "rxvt-xpm", ColourDepth::indexed256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colors) + (c.direct_flag ? " RGB " : " ") + c.colorterm);
    EXPECT_EQ(colour_depth(c.colors, c.direct_flag, c.colorterm), c.expected);
  }
}

TEST(TerminalColours, EachDepthNamesItsOwnCodesAndNoneNamesNothing) {
  struct Case {
    ColourDepth depth;
    Rgb8 colour;
    std::string foreground, background;
  };
  const std::vector<Case> cases = {
      {ColourDepth::direct, {255, 85, 85}, "38;2;255;85;85", "48;2;255;85;85"},
      {ColourDepth::indexed256, {255, 85, 85}, "38;5;203", "48;5;203"},
      {ColourDepth::indexed16, {255, 85, 85}, "91", "101"},
      {ColourDepth::indexed8, {255, 85, 85}, "31", "41"},
      {ColourDepth::indexed8, {85, 85, 85}, "37", "47"},  // dark grey stays visible on black
      {ColourDepth::indexed8, {0, 0, 0}, "30", "40"},
      {ColourDepth::none, {255, 85, 85}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.foreground);
    std::string foreground, background;
    append_sgr_colour(foreground, true, c.colour, c.depth);
    append_sgr_colour(background, false, c.colour, c.depth);
    EXPECT_EQ(foreground, c.foreground);
    EXPECT_EQ(background, c.background);
  }
}

TEST(TerminalBlockSymbols, WithoutColoursTheLitHalvesAreBlocks) {
  IndexedFrame frame = blank_frame();
  // Cell (0, 0) of 80x30 cells (8x16 pixels): its upper half lit; cell 1 its lower; cell 2 both.
  for (int x = 0; x < 8; ++x) {
    frame.pixels[static_cast<std::size_t>(2 * 640 + x)] = 5;
    frame.pixels[static_cast<std::size_t>(12 * 640 + 8 + x)] = 5;
    frame.pixels[static_cast<std::size_t>(2 * 640 + 16 + x)] =
        frame.pixels[static_cast<std::size_t>(12 * 640 + 16 + x)] = 5;
  }
  EXPECT_EQ(block_symbol_rows(frame, 80, 30, ColourDepth::none, true)[0].substr(0, 10), "\u2580\u2584\u2588 ");
  EXPECT_EQ(block_symbol_rows(frame, 80, 30, ColourDepth::none, false)[0].substr(0, 4), "### ");
}

// What real terminals answer to the queries at 80x25 cells (xterm 379, kitty 0.26, mlterm 3.9,
// rxvt-unicode 9.30, VTE 0.70 in xfce4-terminal and lxterminal).
struct EmulatorAnswer {
  const char* name;
  std::string answer;
  TerminalAnswers expected;
};

const std::vector<EmulatorAnswer>& emulator_answers() {
  static const std::vector<EmulatorAnswer> kAnswers = {
      {"xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {false, false, 0, 0}},
      {"xterm -ti vt340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", {true, false, 0, 0}},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[4;450;720t\x1b[?62;c", {false, true, 9, 18}},
      {"kitty refusing", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", {false, false, 0, 0}},
      {"mlterm", "\x1b[6;19;10t\x1b[4;475;800t\x1b[?63;1;2;3;4;6;7;15;18;22;29c", {true, false, 10, 19}},
      {"urxvt", "\x1b[4;329;496t\x1b[?1;2c", {false, false, 6, 13}},
      {"xfce4-terminal", "\x1b[4;475;800t\x1b[?65;1;9c", {false, false, 10, 19}},
      {"lxterminal", "\x1b[4;425;640t\x1b[?65;1;9c", {false, false, 8, 17}},
      {"a VT132", "\x1b[?4;2c", {false, false, 0, 0}},  // its class is 4, not sixel
  };
  return kAnswers;
}

TEST(TerminalAnswersTest, WhatEachTerminalAnswersInAnyPiecesAmongKeys) {
  for (const EmulatorAnswer& e : emulator_answers()) {
    SCOPED_TRACE(e.name);
    // Typed keys around the answer, an arrow among them; the input cut at every byte.
    const std::string input = "a\x1b[A" + e.answer + "b\x1b";
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      SCOPED_TRACE(cut);
      AnswerReader reader;
      std::string keys = reader.keys_of(std::string_view(input).substr(0, cut), 80, 25);
      EXPECT_EQ(reader.done(), cut >= 4 + e.answer.size()) << "done once the device attributes are in";
      keys += reader.keys_of(std::string_view(input).substr(cut), 80, 25);
      // The Escape at the end may start an answer: a key once a look finds nothing after it.
      keys += reader.keys_of("", 80, 25);
      EXPECT_EQ(keys, "a\x1b[Ab\x1b");
      ASSERT_TRUE(reader.done());
      EXPECT_EQ(reader.answers(), e.expected);
    }
  }
}

TEST(TerminalAnswersTest, AskedAgainTheLastAnswersHoldUntilTheNewOnesAreIn) {
  AnswerReader reader;
  EXPECT_FALSE(reader.done());
  EXPECT_EQ(reader.keys_of(emulator_answers()[2].answer, 80, 25), "");  // kitty
  reader.asked();
  EXPECT_EQ(reader.keys_of("\x1b[4;425;640t", 80, 25), "");
  EXPECT_TRUE(reader.answers().kitty) << "still the last answers";
  EXPECT_TRUE(reader.awaited()) << "the device attributes' answer ends the wait";
  EXPECT_EQ(reader.keys_of("\x1b[?65;1;9cx", 80, 25), "x");
  EXPECT_EQ(reader.answers(), (TerminalAnswers{false, false, 8, 17}));
  EXPECT_FALSE(reader.awaited());
}

// The kitty sequences' payload, decoded and inflated.
std::vector<std::uint8_t> kitty_pixels(const std::string& sequences, std::string& keys) {
  std::string base64;
  for (std::size_t at = sequences.find("\x1b_G"); at != std::string::npos; at = sequences.find("\x1b_G", at + 1)) {
    const std::size_t semicolon = sequences.find(';', at);
    const std::size_t end = sequences.find("\x1b\\", at);
    if (semicolon == std::string::npos || semicolon > end) {
      keys += sequences.substr(at + 3, end - at - 3) + "|";
      continue;
    }
    keys += sequences.substr(at + 3, semicolon - at - 3) + "|";
    EXPECT_LE(end - semicolon - 1, 4096u) << "chunks of at most 4096 bytes";
    base64 += sequences.substr(semicolon + 1, end - semicolon - 1);
  }
  std::vector<std::uint8_t> deflated;
  unsigned bits = 0, count = 0;
  for (const char c : base64) {
    const std::size_t value =
        std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(c);
    if (value == std::string_view::npos) continue;  // padding
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      deflated.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  std::vector<std::uint8_t> pixels(640 * 480 * 3 + 1);
  uLongf size = static_cast<uLongf>(pixels.size());
  EXPECT_EQ(uncompress(pixels.data(), &size, deflated.data(), static_cast<uLong>(deflated.size())), Z_OK);
  pixels.resize(size);
  return pixels;
}

TEST(TerminalKittyImage, TheFramesOwnPixelsCompressedOrBoxFilteredToFewer) {
  IndexedFrame frame = blank_frame();
  for (int y = 0; y < 480; ++y) frame.pixels[static_cast<std::size_t>(y * 640 + 1)] = 15;  // a line at x = 1
  // Noise in the lower half, so that the image takes more than one chunk.
  std::uint32_t noise = 1;
  for (std::size_t i = 640 * 240; i < frame.pixels.size(); ++i) {
    noise = noise * 1664525 + 1013904223;
    frame.pixels[i] = static_cast<std::uint8_t>(noise >> 28);
  }
  std::string keys;
  std::vector<std::uint8_t> rgb = kitty_pixels(KittyImages().image(frame, 100, 37, 640, 480), keys);
  EXPECT_EQ(keys.substr(0, keys.find('|', keys.find('|') + 1)),
            "a=d,d=A,q=2|a=T,f=24,o=z,q=2,C=1,s=640,v=480,c=100,r=37,m=1");
  EXPECT_EQ(keys.substr(keys.rfind('|', keys.size() - 2) + 1), "m=0|");
  ASSERT_EQ(rgb.size(), 640u * 480 * 3);
  EXPECT_EQ(rgb[3], 240) << "the line's red, exactly";
  EXPECT_EQ(rgb[0], 0);
  // Half the size: each pixel is the mean of four, the line's colour halved.
  KittyImages images;
  images.image(frame, 100, 37, 640, 480);  // a larger one before: buffers kept are resized
  keys.clear();
  rgb = kitty_pixels(images.image(frame, 40, 15, 320, 240), keys);
  EXPECT_NE(keys.find("s=320,v=240,c=40,r=15"), std::string::npos) << keys;
  ASSERT_EQ(rgb.size(), 320u * 240 * 3);
  EXPECT_EQ(rgb[0], 120);
  EXPECT_EQ(rgb[3], 0);
}

TEST(TerminalSession, ReadingKeysNeverWaitsWhateverTheTerminalsMode) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.opened());
  TtySession session(pty.slave(), pty.slave(), true);
  session.take();
  // Someone puts the terminal back into canonical mode, then types half a line.
  termios canonical{};
  ASSERT_EQ(tcgetattr(pty.slave(), &canonical), 0);
  canonical.c_lflag |= ICANON | ECHO;
  canonical.c_cc[VMIN] = 1;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &canonical), 0);
  ASSERT_EQ(write(pty.master(), "abc", 3), 3);
  auto read = std::async(std::launch::async, [&] { return session.read_available(); });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "read_available blocked";
  EXPECT_EQ(read.get(), "") << "no whole line yet";
  // Taking the terminal again (as after a stop) makes it raw: the keys arrive.
  session.take();
  std::string typed;
  for (int i = 0; i < 100 && typed != "abc"; ++i) {
    typed += session.read_available();
    pollfd ready{pty.slave(), POLLIN, 0};
    poll(&ready, 1, 50);
  }
  EXPECT_EQ(typed, "abc");
}

}  // namespace
}  // namespace outro
