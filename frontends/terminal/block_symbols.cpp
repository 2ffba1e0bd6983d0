// Half-block pictures: the dominant lit colour of each half cell, then SGR runs.
#include "frontends/terminal/block_symbols.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace outro {

namespace {

constexpr std::string_view kUpperHalf = "\u2580";
constexpr std::string_view kLowerHalf = "\u2584";
constexpr std::string_view kFullBlock = "\u2588";

// Judged by the palette's colour and not by the index, since any index may hold black.
bool lit(const IndexedFrame& frame, std::uint8_t index) { return frame.palette[index] != Rgb8{0, 0, 0}; }

// A row without colours: the lit halves in the terminal's own foreground, '#' for lit cells in ASCII.
std::string monochrome_row(const IndexedFrame& frame, const std::uint8_t* upper, const std::uint8_t* lower, int columns,
                           bool utf8) {
  std::string line;
  for (int x = 0; x < columns; ++x) {
    const bool top = lit(frame, upper[x]), bottom = lit(frame, lower[x]);
    // Outside UTF-8 the caller passes the same samples as upper and lower, so the top half alone
    // decides.
    if (!utf8) {
      line += top ? '#' : ' ';
    } else if (top || bottom) {
      line += top && bottom ? kFullBlock : top ? kUpperHalf : kLowerHalf;
    } else {
      line += ' ';
    }
  }
  return line;
}

// The lit colour index (one whose colour is not black: the screen's black may be any index) that
// covers most of the source pixels in [x0, x1) x [y0, y1); the first pixel's index where none is lit.
class DominantColour {
 public:
  explicit DominantColour(const IndexedFrame& frame) : frame_(frame) {
    // Looked up once per frame, so that counting a pixel costs no colour comparison. Indices past
    // the palette's end stay unlit.
    for (std::size_t index = 0; index < frame.palette.size() && index < lit_.size(); ++index)
      lit_[index] = lit(frame, static_cast<std::uint8_t>(index));
  }

  std::uint8_t of(int x0, int x1, int y0, int y1) {
    const auto row_at = [&](int y) {
      return &frame_.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame_.width)];
    };
    // Only a fallback: with best_count at 0, the first lit pixel replaces it.
    std::uint8_t best = row_at(y0)[x0];
    std::uint16_t best_count = 0;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = row_at(y);
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t index = row[x];
        if (!lit_[index]) continue;
        // An index is noted at its first count only, so touched_ holds no duplicates.
        if (counts_[index]++ == 0) touched_.push_back(index);
        // The maximum is kept while counting, and a tie goes to the lower index whatever the scan
        // order. Pixels 7 7 3 3 first make 7 the best with two, then 3 reaches two as well and
        // wins.
        if (counts_[index] > best_count || (counts_[index] == best_count && index < best)) {
          best_count = counts_[index];
          best = index;
        }
      }
    }
    // The counts must be zero again before the next call. Clearing just the touched ones avoids a
    // pass over 256 entries for each half cell.
    for (const std::uint8_t index : touched_) counts_[index] = 0;
    touched_.clear();
    return best;
  }

 private:
  const IndexedFrame& frame_;
  std::array<bool, 256> lit_{};
  std::array<std::uint16_t, 256> counts_{};
  std::vector<std::uint8_t> touched_;
};

}  // namespace

std::vector<std::string> block_symbol_rows(const IndexedFrame& frame, int columns, int rows, ColourDepth depth,
                                           bool utf8) {
  // With a single half per cell, upper and lower below point at the same samples, so no cell is
  // ever split and the half block is not written.
  const int halves = utf8 ? 2 : 1;
  const int sample_rows = rows * halves;
  // The colour index of each half cell, row by row of halves.
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(columns) * static_cast<std::size_t>(sample_rows));
  DominantColour dominant(frame);
  for (int sy = 0; sy < sample_rows; ++sy) {
    // Neighbouring spans meet without a gap: for height 200 and 120 sample rows, rows 0, 1 and 2
    // cover pixels 0-1, 1-3 and 3-5, ends excluded. With more sample rows than pixel rows the
    // division can give an empty span, which the max widens to one pixel row, so that source rows
    // repeat.
    const int y0 = sy * frame.height / sample_rows;
    const int y1 = std::max(y0 + 1, (sy + 1) * frame.height / sample_rows);
    for (int x = 0; x < columns; ++x) {
      const int x0 = x * frame.width / columns;
      const int x1 = std::max(x0 + 1, (x + 1) * frame.width / columns);
      samples[static_cast<std::size_t>(sy) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)] =
          dominant.of(x0, x1, y0, y1);
    }
  }
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    const std::uint8_t* upper = &samples[static_cast<std::size_t>(row * halves) * static_cast<std::size_t>(columns)];
    const std::uint8_t* lower = upper + (halves - 1) * columns;
    if (depth == ColourDepth::none) {
      out.push_back(monochrome_row(frame, upper, lower, columns, utf8));
      continue;
    }
    std::string line;
    // No index equals -1, so the first cell always sets its background. Starting afresh in each
    // row keeps a row correct when its neighbours are not repainted.
    int foreground = -1, background = -1;
    for (int x = 0; x < columns; ++x) {
      // Equal halves are written as a space, which shows the background alone, so the foreground
      // is left as it was. For cells of upper/lower 4/4, 4/4 and 2/4, the first sets background 4,
      // the second adds a bare space, and the third sets only foreground 2 before its half block.
      const bool split = upper[x] != lower[x];
      const bool new_background = lower[x] != background;
      const bool new_foreground = split && upper[x] != foreground;
      if (new_background || new_foreground) {
        line += "\x1b[";
        if (new_foreground) append_sgr_colour(line, true, frame.palette[upper[x]], depth);
        if (new_foreground && new_background) line += ';';
        if (new_background) append_sgr_colour(line, false, frame.palette[lower[x]], depth);
        line += 'm';
        background = lower[x];
        if (new_foreground) foreground = upper[x];
      }
      if (split) {
        line += kUpperHalf;
      } else {
        line += ' ';
      }
    }
    line += "\x1b[0m";
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace outro
