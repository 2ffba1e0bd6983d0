// Snapshot files: indexed PNG and the UTF-8 text of text screens.
#include "frontends/snapshot_writer.h"

#include <fstream>

#include "frontends/png_file.h"
#include "frontends/text_screen.h"
#include "platform/render.h"

namespace outro {

void SnapshotWriter::take(const Vga& vga, const std::string& name) {
  if (!error_.empty()) return;

  IndexedFrame frame;
  render_indexed(vga, frame);
  error_ = write_indexed_png(directory_ / (name + ".png"), frame);
  if (!error_.empty() || vga.mode() != BiosMode::text80x25) return;
  std::ofstream text(directory_ / (name + ".txt"), std::ios::binary);
  for (const std::string& row : text_rows_utf8(vga.text())) text << row << '\n';
  if (!text.flush()) error_ = "cannot write " + (directory_ / (name + ".txt")).string();
}

}  // namespace outro
