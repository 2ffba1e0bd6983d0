// A snapshot's picture rendered once, and the text screen's rows joined as lines.
#include "offscreen/snapshot_content.h"

#include "offscreen/text_screen.h"

namespace outro {

SnapshotContent snapshot_content(const Vga& vga) {
  SnapshotContent content;
  decode_indexed(vga, content.picture);
  if (vga.mode() == BiosMode::text80x25) {
    std::string& text = content.text.emplace();
    for (const std::string& row : text_rows_utf8(vga.text())) text += row + '\n';
  }
  return content;
}

}  // namespace outro
