// Reads the off-screen snapshots back: the text of text-mode screens, the text grid of 640x480 ones.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace outro::testing {

// The lines of a .txt snapshot (UTF-8, trailing spaces removed).
std::vector<std::string> read_text_snapshot(const std::filesystem::path& file);

// The 30 rows of 80 cells of a 640x480 PNG snapshot drawn by the text console in white on black:
// each cell as the code page 437 code whose glyph it shows (printable ASCII preferred), a black
// cell as a space, '?' for any other picture. Trailing spaces are removed.
std::vector<std::string> read_640x480_text_rows(const std::filesystem::path& png_file);

// The names among `names` whose label is `label`, in order: "credits-pause" finds credits-pause-01,
// credits-pause-02 and on; "final" finds final.
std::vector<std::string> snapshots_labelled(const std::vector<std::string>& names, std::string_view label);

}  // namespace outro::testing
