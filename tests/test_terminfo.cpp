// The entries as terminfo source, on the common xterm entries that every system has.
#include "test_terminfo.h"

#include <cstdlib>
#include <fstream>

#include "tmux_pane.h"

namespace outro::testing {

namespace {

constexpr const char* kEntries =
    "xterm-kitty|kitty as the tests know it,\n"
    "\tTc, use=xterm-256color,\n"
    "foot|foot as the tests know it,\n"
    "\tTc, use=xterm-256color,\n"
    "mlterm|mlterm as the tests know it,\n"
    "\tuse=xterm,\n"
    "xterm-16color|xterm with 16 colours,\n"
    "\tcolors#16, pairs#256, use=xterm,\n"
    "xterm-direct|xterm with direct colours,\n"
    "\tRGB, colors#0x1000000, pairs#0x10000, use=xterm,\n"
    // Erasing in the terminal's own background, as GNU screen does by default.
    "screen|GNU screen as the tests know it,\n"
    "\tbce@, use=xterm,\n"
    "tmux-256color|tmux as the tests know it,\n"
    "\tbce@, use=xterm-256color,\n";

}  // namespace

std::filesystem::path test_terminfo(const std::filesystem::path& folder) {
  const std::filesystem::path source = folder / "terminfo.src", output = folder / "terminfo";
  // The stream is a temporary, so the source is flushed and closed before tic reads it.
  std::ofstream(source) << kEntries;
  // Without -x, tic would drop the non-standard names Tc and RGB.
  const std::string command =
      "tic -x -o " + shell_quoted(output.string()) + " " + shell_quoted(source.string()) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return output;
}

}  // namespace outro::testing
