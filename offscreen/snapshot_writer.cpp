// Snapshot files: indexed PNG and the UTF-8 text of text screens, each written whole.
#include "offscreen/snapshot_writer.h"

#include <algorithm>

#include "files/new_file.h"
#include "files/png_file.h"
#include "offscreen/snapshot_content.h"
#include "platform/vga.h"

namespace outro {

namespace {

// Whether the file `name` of the folder `folder_fd` holds a text screen as snapshots write it: 25
// lines, each ended by a line feed, of at most 80 characters of UTF-8 without trailing spaces.
bool is_text_screen_file(int folder_fd, std::string_view name) {
  // The longest such file: 25 rows of 80 characters of up to three bytes each, and their line feeds.
  constexpr std::size_t kLongestBytes = kTextRows * (kTextColumns * 3 + 1);
  const std::optional<ExistingFile> file = ExistingFile::open(folder_fd, name);
  if (!file || file->size() > kLongestBytes) return false;
  std::string text(static_cast<std::size_t>(file->size()), '\0');
  if (!file->read_at(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()})) return false;
  int rows = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++rows) {
    const std::string_view row = std::string_view(text).substr(start, end - start);
    std::size_t characters = 0;  // UTF-8 lead bytes
    for (const char c : row) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > static_cast<std::size_t>(kTextColumns) || row.ends_with(' ')) return false;
  }
  return rows == kTextRows && start == text.size();
}

}  // namespace

bool SnapshotWriter::is_file_name(std::string_view name) {
  if (!name.ends_with(".png") && !name.ends_with(".txt")) return false;
  const std::string_view base = name.substr(0, name.size() - 4);
  const auto is_letter = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto is_label = [&](char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; };
  return !base.empty() && base.front() != '-' && base.back() != '-' &&
         std::all_of(base.begin(), base.end(), is_label) && std::any_of(base.begin(), base.end(), is_letter);
}

bool SnapshotWriter::is_earlier_file(int folder_fd, std::string_view name) {
  if (!is_file_name(name)) return false;
  return name.ends_with(".png") ? is_indexed_png_of_ours(folder_fd, name) : is_text_screen_file(folder_fd, name);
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
