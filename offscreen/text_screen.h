// The text grid of the emulated screen as UTF-8 lines, for snapshots and terminals.
#pragma once

#include <string>
#include <vector>

#include "platform/vga.h"

namespace outro {

// One string per row of the 80x25 grid, CP437 mapped to Unicode, trailing spaces removed.
std::vector<std::string> text_rows_utf8(const Vga::TextMemory& cells);

}  // namespace outro
