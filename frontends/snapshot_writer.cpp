// Snapshot files: numbering, indexed PNG and the UTF-8 text of text screens.
#include "frontends/snapshot_writer.h"

#include <cstdio>
#include <fstream>

#include "frontends/png_file.h"
#include "frontends/text_screen.h"
#include "platform/render.h"

namespace outro {

void SnapshotWriter::pause_started(const Show& show, std::string_view scene) {
  write(show.machine.vga(), std::string(scene) + "-pause");
}

void SnapshotWriter::scene_ended(const Show& show, std::string_view scene) {
  write(show.machine.vga(), std::string(scene) + "-end");
}

void SnapshotWriter::show_ended(const Show& show) { write(show.machine.vga(), "final"); }

void SnapshotWriter::write(const Vga& vga, const std::string& label) {
  char number[8];
  std::snprintf(number, sizeof number, "%04zu", names_.size() + 1);
  const std::string name = std::string(number) + "-" + label;
  names_.push_back(name);
  if (!error_.empty()) return;

  IndexedFrame frame;
  render_indexed(vga, frame);
  error_ = write_indexed_png(directory_ / (name + ".png"), frame);
  if (!error_.empty() || vga.mode() != BiosMode::text80x25) return;
  std::ofstream text(directory_ / (name + ".txt"), std::ios::binary);
  for (const std::string& row : text_rows_utf8(vga)) text << row << '\n';
  if (!text.flush()) error_ = "cannot write " + (directory_ / (name + ".txt")).string();
}

}  // namespace outro
