// Snapshot files: indexed PNG and the UTF-8 text of text screens, each written whole.
#include "offscreen/snapshot_writer.h"

#include <algorithm>

#include "files/new_file.h"
#include "files/png_file.h"
#include "offscreen/snapshot_content.h"

namespace outro {

bool SnapshotWriter::is_file_name(std::string_view name) {
  if (!name.ends_with(".png") && !name.ends_with(".txt")) return false;
  const std::string_view base = name.substr(0, name.size() - 4);
  const std::size_t dash = base.find('-');
  if (dash < 4 || dash == std::string_view::npos || dash + 1 == base.size()) return false;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto is_label = [&](char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-'; };
  return std::all_of(base.begin(), base.begin() + dash, is_digit) &&
         std::all_of(base.begin() + dash, base.end(), is_label);
}

HostStatus SnapshotWriter::commit() {
  if (!written_) return written_;
  return folder_.commit();
}

void SnapshotWriter::write_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (written_) written_ = write_whole_file(folder_.fd(), name, bytes, folder_.shown(name));
}

void SnapshotWriter::take(const Vga& vga, const std::string& name) {
  if (!written_) return;
  const SnapshotContent content = snapshot_content(vga);
  write_file(name + ".png", encode_indexed_png(content.picture));
  if (!content.text) return;
  const std::string& text = *content.text;
  write_file(name + ".txt", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace outro
