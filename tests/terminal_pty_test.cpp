// The real outro program on a pseudo-terminal that the test sizes itself (or leaves without a size):
// absurd pixel sizes within the memory bound, no size taken as 80x25, output honest to the
// terminal's type and locale, and the exhibition loop's end key.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "address_sanitizer.h"
#include "child_process.h"
#include "credits_fifo.h"
#include "pseudo_terminal.h"
#include "temp_folder.h"
#include "test_terminfo.h"

namespace outro {
namespace {

using namespace std::chrono_literals;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::PseudoTerminal;
using testing::TempFolder;
namespace fs = std::filesystem;

const std::string kOutro = OUTRO_BINARY_DIR "/outro";
constexpr auto kShowTimeout = 180s;
constexpr auto kSignalTimeout = 20s;  // far beyond the 0.2 s a signal takes, for a loaded machine
// The address sanitizer's shadow memory and quarantine take more than the program itself.
constexpr long kMemoryBoundKiB = testing::kAddressSanitizer ? 1024 * 1024 : 64 * 1024;

struct ShowRun {
  std::optional<int> status;
  std::string output;
  long peak_kib = 0;
};

// How the test treats the terminal's output.
enum class Reader { all, none };

// A whole show at instant drawing on a pseudo-terminal of `size` (none: 0x0), through peak_memory;
// with `signal_after`, that signal is sent once the program has run that long. The terminal gives
// `answer` to the program's queries (none: it answers nothing).
ShowRun run_show(std::optional<winsize> size, const std::map<std::string, std::optional<std::string>>& environment,
                 Reader reader = Reader::all,
                 std::optional<std::pair<int, std::chrono::milliseconds>> signal_after = {},
                 const std::string& answer = {}) {
  TempFolder folder;
  folder.write("surpri~1.txt", "alpha\r\nbeta\r\n");
  PseudoTerminal pty(size);
  EXPECT_TRUE(pty.opened());
  ChildOptions options;
  options.directory = folder.path();
  options.terminal_fd = pty.slave();
  options.environment = environment;
  options.environment.try_emplace("OUTRO_HOLD", "0");
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "OUTRO_SNAPSHOTS", "COLORTERM", "TMUX"})
    options.environment.try_emplace(name, std::nullopt);
  options.environment.try_emplace("OUTRO_DISPLAY", "terminal");
  options.environment.try_emplace("OUTRO_SPEED", "max");
  options.environment.try_emplace("OUTRO_START_TICKS", "1000");
  options.environment.try_emplace("LC_ALL", "C.UTF-8");
  options.environment.try_emplace("TERMINFO", testing::test_terminfo(folder.path()).string());
  const std::string peak_file = (folder.path() / "peak").string();
  if (reader == Reader::all) pty.start_reading(answer);
  ShowRun run;
  {
    ChildProcess child(testing::with_peak_memory(peak_file, {kOutro}), options);
    pty.close_slave();
    if (signal_after) {
      EXPECT_FALSE(child.wait_for_exit(signal_after->second)) << "ended before the signal";
      // The program is peak_memory's one child.
      pid_t outro = 0;
      std::ifstream(fs::path("/proc") / std::to_string(child.pid()) / "task" / std::to_string(child.pid()) /
                    "children") >>
          outro;
      EXPECT_GT(outro, 0);
      if (outro > 0) kill(outro, signal_after->first);
    }
    run.status = child.wait_for_exit(signal_after ? kSignalTimeout : kShowTimeout);
  }
  std::ifstream(peak_file) >> run.peak_kib;
  if (reader == Reader::all) {
    // The reader has what the program wrote once no slave side is open any more.
    EXPECT_TRUE(pty.wait_until_read());
    run.output = pty.output();
  }
  return run;
}

winsize cells(unsigned short columns, unsigned short rows, unsigned short width = 0, unsigned short height = 0) {
  return winsize{rows, columns, width, height};
}

TEST(TerminalOnPseudoTerminal, NoSizeIsTakenAsEightyByTwentyFive) {
  const ShowRun run = run_show(std::nullopt, {{"TERM", "xterm-256color"}});
  EXPECT_EQ(run.status, 0);
  // The text screen fills an 80x25 terminal from its top left cell.
  EXPECT_NE(run.output.find("\x1b[1;1H"), std::string::npos);
  EXPECT_NE(run.output.find("KORVENT outro for Tremolux 2000..."), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[26;"), std::string::npos) << "nothing below the 25th row";
}

TEST(TerminalOnPseudoTerminal, ATerminalNarrowerThanTheTextGetsItsScreensAsPicturesWithANote) {
  struct Case {
    winsize size;
    bool characters;  // the text screens in characters; else pictures, and the note
  };
  for (const Case& c : {Case{cells(40, 12), false}, Case{cells(80, 12), true}}) {
    SCOPED_TRACE(std::to_string(c.size.ws_col) + "x" + std::to_string(c.size.ws_row));
    const ShowRun run = run_show(c.size, {{"TERM", "xterm-256color"}});
    EXPECT_EQ(run.status, 0);
    const std::size_t given_back = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(given_back, std::string::npos);
    const std::string drawn = run.output.substr(0, given_back);
    for (const char* text :
         {"KORVENT outro for Tremolux 2000...", "Detuning your soundcard for optimal performance..."})
      EXPECT_EQ(drawn.find(text) != std::string::npos, c.characters) << text;
    EXPECT_EQ(drawn.find("the text needs 80 columns") != std::string::npos, !c.characters);
    EXPECT_EQ(std::regex_search(drawn, std::regex("\u2580|\u2584|\u2588")), true) << "no picture";
    // The final rows stay on the normal screen either way.
    EXPECT_NE(run.output.find("POWER FAILURE...", given_back), std::string::npos);
  }
}

TEST(TerminalOnPseudoTerminal, ATerminalThatStopsReadingNeverHoldsUpTheShowNorItsEnd) {
  // Nothing is read: the terminal's buffer fills within the first screen.
  for (const char* term : {"xterm-256color", "xterm-kitty"}) {
    SCOPED_TRACE(term);
    const winsize size{40, 100, 1000, 800};
    EXPECT_EQ(run_show(size, {{"TERM", term}}, Reader::none).status, 0);
    EXPECT_EQ(run_show(size, {{"TERM", term}}, Reader::none, std::pair{SIGTERM, 3000ms}).status, 0);
  }
}

// outro started in `folder` on `pty` as the terminal face, with `settings` besides; the test's copy
// of the slave side is closed.
std::unique_ptr<ChildProcess> start_on(PseudoTerminal& pty, const TempFolder& folder,
                                       const std::map<std::string, std::optional<std::string>>& settings) {
  ChildOptions options;
  options.directory = folder.path();
  options.terminal_fd = pty.slave();
  options.environment = settings;
  for (const auto& [name, value] : std::map<std::string, std::optional<std::string>>{{"DISPLAY", std::nullopt},
                                                                                     {"WAYLAND_DISPLAY", std::nullopt},
                                                                                     {"OUTRO_DISPLAY", "terminal"},
                                                                                     {"TERM", "xterm-256color"},
                                                                                     {"LC_ALL", "C.UTF-8"}})
    options.environment.try_emplace(name, value);
  auto child = std::make_unique<ChildProcess>(std::vector<std::string>{kOutro}, options);
  pty.close_slave();
  return child;
}

// Credits that never come (a FIFO whose writer stays silent): an ending signal still ends the
// program at once, the terminal given back. SIGINT, a break at the next text otherwise, has no text
// to wait for.
TEST(TerminalOnPseudoTerminal, AnEndingSignalWhileTheCreditsNeverComeEndsAtOnce) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    TempFolder folder;
    testing::CreditsFifo fifo(folder.path(), "alpha\r\n");
    PseudoTerminal pty(cells(80, 25));
    pty.start_reading();
    const std::unique_ptr<ChildProcess> started = start_on(pty, folder, {});
    ChildProcess& child = *started;
    const auto deadline = std::chrono::steady_clock::now() + kSignalTimeout;
    while (!fifo.opened_by(child.pid(), kOutro) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    child.send_signal(signal);
    EXPECT_EQ(child.wait_for_exit(kSignalTimeout), 0);
    EXPECT_TRUE(pty.wait_until_read());
    const std::string output = pty.output();
    EXPECT_NE(output.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(output.find("\x1b[?1049l", output.rfind("\x1b[?1049h")), std::string::npos)
        << "left on the alternate screen";
  }
}

// Ctrl+C on a picture: the show sees the break only at its next text, seconds later; a note on the
// bottom row says at once that it was seen, and stays on the pictures until then.
TEST(TerminalOnPseudoTerminal, CtrlCOnAPictureIsNotedUntilTheShowSeesIt) {
  TempFolder folder;
  folder.write("surpri~1.txt", "alpha\r\nbeta\r\n");
  PseudoTerminal pty(cells(80, 25));
  pty.start_reading();
  const std::unique_ptr<ChildProcess> started =
      start_on(pty, folder, {{"OUTRO_HOLD", "0"}, {"OUTRO_SPEED", "max"}, {"OUTRO_START_TICKS", "1000"}});
  ChildProcess& child = *started;
  const auto seen = [&](const std::string& text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kSignalTimeout;
    while (pty.output().find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return std::string::npos;
      std::this_thread::sleep_for(5ms);
    }
    return pty.output().find(text, from);
  };
  const std::size_t picture = seen("\u2580");  // the line spiral's block symbols
  ASSERT_NE(picture, std::string::npos) << "no picture";
  ASSERT_EQ(write(pty.master(), "\x03", 1), 1);
  // 38 characters centred on the 25th row.
  const std::size_t note = seen("\x1b[25;22H\x1b[0;7mCtrl+C: the show ends at its next text\x1b[0m", picture);
  EXPECT_NE(note, std::string::npos) << "no note";
  EXPECT_EQ(child.wait_for_exit(kSignalTimeout), 0);
  EXPECT_TRUE(pty.wait_until_read());
  const std::string output = pty.output();
  EXPECT_LT(note, output.rfind("\x1b[?1049l")) << "noted before the end";
  EXPECT_EQ(output.find("POWER FAILURE..."), std::string::npos) << "the show ended at the break";
}

// The exhibition loop in a terminal: F10 (its escape sequence) ends it at once, with status 0 and the
// terminal given back; other keys go by.
TEST(TerminalOnPseudoTerminal, TheExhibitionLoopEndsOnF10) {
  TempFolder folder;
  folder.write("surpri~1.txt", "alpha\r\n");
  PseudoTerminal pty(cells(80, 25));
  pty.start_reading();
  const std::unique_ptr<ChildProcess> started = start_on(pty, folder, {{"OUTRO_LOOP", "1"}, {"OUTRO_SPEED", "max"}});
  ChildProcess& child = *started;
  const auto deadline = std::chrono::steady_clock::now() + kSignalTimeout;
  while (pty.output().find("KORVENT") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  for (const std::string_view keys : {std::string_view("x \r"), std::string_view("\x1b[21~")}) {
    ASSERT_EQ(::write(pty.master(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  EXPECT_EQ(child.wait_for_exit(kSignalTimeout), 0);
  EXPECT_TRUE(pty.wait_until_read());
  const std::string output = pty.output();
  EXPECT_NE(output.find("\x1b[?1049l", output.rfind("\x1b[?1049h")), std::string::npos)
      << "left on the alternate screen";
}

struct GraphicsCase {
  const char* name;
  const char* term;
  winsize size;
};

void PrintTo(const GraphicsCase& c, std::ostream* out) { *out << c.name; }

class TerminalGraphics : public ::testing::TestWithParam<GraphicsCase> {};

TEST_P(TerminalGraphics, AbsurdAndLargePixelSizesStayWithinTheMemoryBound) {
  const ShowRun run = run_show(GetParam().size, {{"TERM", GetParam().term}});
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(run.peak_kib, 0);
  EXPECT_LT(run.peak_kib, kMemoryBoundKiB);
  EXPECT_NE(run.output.find("POWER FAILURE..."), std::string::npos) << "the show ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalGraphics,
                         ::testing::Values(GraphicsCase{"kitty_65535px", "xterm-kitty", cells(80, 25, 65535, 65535)},
                                           GraphicsCase{"sixel_65535px", "foot", cells(80, 25, 65535, 65535)},
                                           GraphicsCase{"kitty_20000px", "xterm-kitty", cells(80, 25, 20000, 20000)},
                                           GraphicsCase{"kitty_4K", "xterm-kitty", cells(240, 60, 3840, 2160)},
                                           GraphicsCase{"sixel_4K", "foot", cells(240, 60, 3840, 2160)},
                                           GraphicsCase{"symbols_65535_cells", "xterm-256color", cells(65535, 65535)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The kinds of colour that the SGR sequences in `bytes` name, and their most parameters.
struct SgrColours {
  std::set<std::string> kinds;  // "direct", "256", "8" (30-37, 40-47), "bright" (90-97, 100-107), "other"
  int most_parameters = 0;
  std::set<std::array<int, 3>> direct;  // the 24-bit colours named
  std::set<int> standard;               // the parameters of the 8 and 16 standard colours named
};

SgrColours sgr_colours(const std::string& bytes) {
  SgrColours found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::vector<int> parameters;
    std::istringstream list(bytes.substr(at + 2, end - at - 2));
    for (std::string parameter; std::getline(list, parameter, ';');)
      parameters.push_back(parameter.empty() ? 0 : std::stoi(parameter));
    found.most_parameters = std::max(found.most_parameters, static_cast<int>(parameters.size()));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const int p = parameters[i];
      if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
        found.kinds.insert(parameters[i + 1] == 2 ? "direct" : "256");
        if (parameters[i + 1] == 2 && i + 4 < parameters.size())
          found.direct.insert({parameters[i + 2], parameters[i + 3], parameters[i + 4]});
        i += parameters[i + 1] == 2 ? 4 : 2;
      } else if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47)) {
        found.kinds.insert("8");
        found.standard.insert(p);
      } else if ((p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
        found.kinds.insert("bright");
        found.standard.insert(p);
      } else if (p != 0) {
        found.kinds.insert("other");
      }
    }
  }
  return found;
}

struct ColourCase {
  const char* name;
  const char* term;
  const char* colorterm;
  std::set<std::string> kinds;            // those the output may name; at least one of them is named
  std::string black;                      // the background that the screen is cleared to, outside the pictures
  bool erases_in_own_background = false;  // so that black spaces follow each clear, over every cell
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class TerminalColourCount : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TerminalColourCount, TextAndPicturesNameOnlyTheColoursTheTerminalHas) {
  const ColourCase& c = GetParam();
  std::map<std::string, std::optional<std::string>> environment = {{"TERM", c.term}};
  if (*c.colorterm) environment["COLORTERM"] = c.colorterm;
  const ShowRun run = run_show(cells(100, 40), environment);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("POWER FAILURE..."), std::string::npos) << "the show ran to its end";
  const SgrColours found = sgr_colours(run.output);
  EXPECT_LE(found.most_parameters, 10) << "some terminals ignore longer SGR sequences";
  for (const std::string& kind : found.kinds) EXPECT_TRUE(c.kinds.count(kind)) << kind << " colours named";
  if (!c.kinds.empty()) {
    EXPECT_FALSE(found.kinds.empty()) << "no colour at all";
  }
  // Every clear once the terminal is taken paints the screen black, whatever its own background,
  // as the monitor was around its picture (up to the clear as the terminal is given back).
  std::string painted;
  for (int row = 1; row <= 40; ++row) painted += "\x1b[" + std::to_string(row) + ";1H" + std::string(100, ' ');
  const std::size_t given_back = run.output.rfind("\x1b[2J\x1b[H\x1b[?7h");
  int clears = 0;
  for (std::size_t at = run.output.find("\x1b[2J", run.output.find("\x1b[c")); at < given_back;
       at = run.output.find("\x1b[2J", at + 1), ++clears) {
    EXPECT_EQ(run.output.substr(0, at).substr(at - std::min(at, c.black.size())), c.black) << "at " << at;
    if (c.erases_in_own_background) {
      EXPECT_EQ(run.output.substr(at + 4, painted.size()), painted) << "at " << at;
    }
  }
  EXPECT_NE(given_back, std::string::npos) << "not cleared as the terminal was given back";
  EXPECT_GE(clears, 3) << "text, pictures and text again at least";
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminalColourCount,
    ::testing::Values(ColourCase{"vt100", "vt100", "", {}, "\x1b[0m"},
                      ColourCase{"xterm", "xterm", "", {"8"}, "\x1b[40m"},
                      ColourCase{"xterm_16color", "xterm-16color", "", {"8", "bright"}, "\x1b[40m"},
                      ColourCase{"xterm_256color", "xterm-256color", "", {"256"}, "\x1b[48;5;16m"},
                      ColourCase{
                          "xterm_256color_truecolor", "xterm-256color", "truecolor", {"direct"}, "\x1b[48;2;0;0;0m"},
                      ColourCase{"xterm_direct", "xterm-direct", "", {"direct"}, "\x1b[48;2;0;0;0m"},
                      ColourCase{"screen", "screen", "", {"8"}, "\x1b[40m", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With a mono monitor the DAC holds grey alone, so the terminal names only greys: 24-bit ones with
// equal channels, and of the 16 standard colours black, grey and white.
TEST(TerminalColourCount, AMonoMonitorShowsOnlyGreys) {
  const ShowRun direct = run_show(cells(100, 40), {{"TERM", "xterm-direct"}, {"OUTRO_MONITOR", "mono"}});
  EXPECT_EQ(direct.status, 0);
  const SgrColours in_24_bits = sgr_colours(direct.output);
  EXPECT_GE(in_24_bits.direct.size(), 3u) << "black, grey and white at least";
  for (const auto& [r, g, b] : in_24_bits.direct) EXPECT_TRUE(r == g && g == b) << r << ";" << g << ";" << b;
  const ShowRun sixteen = run_show(cells(100, 40), {{"TERM", "xterm-16color"}, {"OUTRO_MONITOR", "mono"}});
  EXPECT_EQ(sixteen.status, 0);
  const std::set<int> greys = {30, 37, 40, 47, 90, 97, 100, 107};
  for (const int p : sgr_colours(sixteen.output).standard) EXPECT_TRUE(greys.contains(p)) << "SGR " << p;
  // In colour the same show names colours that are not grey.
  const SgrColours coloured = sgr_colours(run_show(cells(100, 40), {{"TERM", "xterm-direct"}}).output);
  EXPECT_TRUE(std::any_of(coloured.direct.begin(), coloured.direct.end(),
                          [](const std::array<int, 3>& c) { return c[0] != c[1] || c[1] != c[2]; }));
}

// What real terminals answer to the program's queries, with the TERM they set and the size they
// report at 80x25 cells (xterm 379, kitty 0.26, mlterm 3.9, rxvt-unicode 9.30, VTE 0.70).
struct AnswerCase {
  const char* name;
  const char* term;
  winsize size;
  std::string answer;
  const char* graphics;        // how the pictures begin: sixel, kitty, or "" for symbols
  int symbols_left;            // the symbol pictures' first column
  const char* tmux = nullptr;  // the TMUX variable, where it is set
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class TerminalAsked : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAsked, GraphicsAndCellSizeAreWhatTheTerminalAnswersBeforeWhatItsTypeSays) {
  const AnswerCase& c = GetParam();
  std::map<std::string, std::optional<std::string>> environment = {{"TERM", c.term}};
  if (c.tmux) environment["TMUX"] = c.tmux;
  const ShowRun run = run_show(c.size, environment, Reader::all, {}, c.answer);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("POWER FAILURE..."), std::string::npos) << "the show ran to its end";
  EXPECT_NE(run.output.find("\x1b[c"), std::string::npos) << "never asked";
  // tmux and GNU screen show an application program command as the title or the status line.
  const bool multiplexer =
      c.tmux || std::string_view(c.term).starts_with("screen") || std::string_view(c.term).starts_with("tmux");
  EXPECT_EQ(run.output.find("\x1b_") == std::string::npos, multiplexer);
  const bool sixel = std::regex_search(run.output, std::regex("\x1bP[0-9;]*q"));
  const bool kitty = run.output.find("\x1b_Ga=T") != std::string::npos;
  EXPECT_EQ(sixel, std::string(c.graphics) == "sixel");
  // Each sixel image begins in black: mlterm fills the rest of its last cells in the background in
  // force, below an image whose height is not a whole number of cells.
  const std::regex sixel_start("([^]{5})\x1bP[0-9;]*q");
  for (auto at = std::sregex_iterator(run.output.begin(), run.output.end(), sixel_start); at != std::sregex_iterator();
       ++at)
    EXPECT_EQ((*at)[1].str(), "\x1b[40m");
  EXPECT_EQ(kitty, std::string(c.graphics) == "kitty");
  if (c.symbols_left > 0) {
    // The 4:3 picture's rows, in cells of the size the terminal has (1:2 where nothing says).
    EXPECT_NE(run.output.find("\x1b[1;" + std::to_string(c.symbols_left) + "H"), std::string::npos);
    EXPECT_EQ(run.output.find("\x1b[1;" + std::to_string(c.symbols_left + 1) + "H"), std::string::npos);
    EXPECT_EQ(run.output.find("\x1b[1;" + std::to_string(c.symbols_left - 1) + "H"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, TerminalAsked,
    ::testing::Values(
        // As over SSH: a type that names no graphics.
        AnswerCase{"kitty_as_xterm_256color", "xterm-256color", cells(80, 25, 720, 450),
                   "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[4;450;720t\x1b[?62;c", "kitty", 0},
        AnswerCase{"xterm_as_vt340", "xterm", cells(80, 25, 484, 329), "\x1b[?63;1;2;4;6;9;15;16;22;28c", "sixel", 0},
        AnswerCase{"mlterm", "mlterm", cells(80, 25, 800, 475),
                   "\x1b[6;19;10t\x1b[4;475;800t\x1b[?63;1;2;3;4;6;7;15;18;22;29c", "sixel", 0},
        // A type that names kitty graphics in a terminal that has none (a terminal within it).
        AnswerCase{"xterm_kitty_type_in_xterm", "xterm-kitty", cells(80, 25, 484, 329),
                   "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "", 5},
        // Cells of 6x13 pixels: 72 columns of 4:3, from column 5.
        AnswerCase{"urxvt", "rxvt-unicode-256color", cells(80, 25, 480, 325), "\x1b[4;329;496t\x1b[?1;2c", "", 5},
        // No pixel size reported: the cells' size from the text area's (10x19 and 8x17 pixels: 63
        // and 70 columns).
        AnswerCase{"xfce4_terminal", "xterm-256color", cells(80, 25), "\x1b[4;475;800t\x1b[?65;1;9c", "", 9},
        AnswerCase{"lxterminal", "xterm-256color", cells(80, 25), "\x1b[4;425;640t\x1b[?65;1;9c", "", 6},
        // Nothing at all known of the cells: twice as high as wide, 66 columns from column 8.
        AnswerCase{"no_answer", "xterm-256color", cells(80, 25), "", "", 8},
        // Multiplexers, by their type or, with another type, by tmux's variable; tmux in kitty,
        // whose pixel size tmux passes on.
        AnswerCase{"tmux", "tmux-256color", cells(80, 25), "\x1b[?1;2c", "", 8},
        AnswerCase{"tmux_in_kitty", "xterm-256color", cells(80, 25, 720, 450), "\x1b[?1;2c", "", 0,
                   "/tmp/tmux-0/default,1,0"},
        AnswerCase{"screen", "screen", cells(80, 25), "\x1b[?1;2c", "", 8}),
    [](const auto& info) { return std::string(info.param.name); });

struct HonestCase {
  const char* name;
  const char* term;
  const char* locale;
  bool escapes;  // whether escape sequences may be sent
};

void PrintTo(const HonestCase& c, std::ostream* out) { *out << c.name; }

class TerminalHonesty : public ::testing::TestWithParam<HonestCase> {};

TEST_P(TerminalHonesty, NoEscapesWithoutCursorAddressingAndNoUtf8OutsideAUtf8Locale) {
  const HonestCase& c = GetParam();
  const ShowRun run = run_show(cells(100, 40), {{"TERM", c.term}, {"LC_ALL", c.locale}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find('\x1b') != std::string::npos, c.escapes);
  const bool utf8 = std::string(c.locale) == "C.UTF-8";
  if (!utf8) {
    const auto high = std::find_if(run.output.begin(), run.output.end(), [](char b) { return (b & 0x80) != 0; });
    EXPECT_EQ(high, run.output.end()) << "a byte above 127 at " << (high - run.output.begin());
  }
  if (!c.escapes) {
    // The text screens' rows as plain lines, as they changed; the credits among them.
    for (const char* line :
         {"KORVENT outro for Tremolux 2000...\r\n", "Detuning your soundcard for optimal performance...\r\n",
          "WE would really really really like to thank:\r\n", "alpha\r\n", "beta\r\n", "POWER FAILURE...\r\n"})
      EXPECT_NE(run.output.find(line), std::string::npos) << line << " in\n" << run.output;
    // The progress bar, in block characters or their stand-ins.
    EXPECT_NE(run.output.find(utf8 ? "\u2592\u2592\u2592" : ":::"), std::string::npos) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalHonesty,
                         ::testing::Values(HonestCase{"dumb", "dumb", "C.UTF-8", false},
                                           HonestCase{"no_type", "", "C.UTF-8", false},
                                           HonestCase{"dumb_ascii", "dumb", "C", false},
                                           // Nothing says what a type unknown to terminfo understands.
                                           HonestCase{"unknown_type", "unknown", "C.UTF-8", false},
                                           HonestCase{"unknown_name", "outro-test-no-such-type", "C.UTF-8", false},
                                           HonestCase{"ascii_locale", "xterm-256color", "C", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace outro
