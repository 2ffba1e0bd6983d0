// Row comparison with detection of whole-screen scrolls.
#include "frontends/terminal/plain_rows_log.h"

#include <algorithm>

namespace outro {

namespace {

// The smallest upward move by which `before` turns into `after` in all rows it keeps; 0 if none.
std::size_t scroll_between(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  const std::size_t n = after.size();
  for (std::size_t k = 1; k < n; ++k)
    if (std::equal(after.begin(), after.end() - static_cast<long>(k), before.begin() + static_cast<long>(k))) return k;
  return 0;
}

}  // namespace

std::string PlainRowsLog::lines_for(const std::vector<std::string>& rows) {
  std::string out;
  const bool blank = std::all_of(rows.begin(), rows.end(), [](const std::string& row) { return row.empty(); });
  if (!blank && shown_.size() == rows.size() && rows != shown_) {
    const std::size_t scroll = scroll_between(shown_, rows);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const bool new_row = scroll ? row >= rows.size() - scroll : rows[row] != shown_[row];
      if (new_row && !rows[row].empty()) out += rows[row] + "\n";
    }
  } else if (!blank && shown_.size() != rows.size()) {
    for (const std::string& row : rows)
      if (!row.empty()) out += row + "\n";
  }
  shown_ = rows;
  return out;
}

}  // namespace outro
