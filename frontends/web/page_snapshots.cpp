// Snapshot moments rendered as the snapshot files are, then handed to the page.
#include "frontends/web/page_snapshots.h"

#include <vector>

#include "frontends/text_screen.h"
#include "frontends/web/page_bridge.h"
#include "platform/render.h"

namespace outro {

void PageSnapshots::take(const Vga& vga, const std::string& name) {
  IndexedFrame frame;
  render_indexed(vga, frame);
  std::vector<std::uint8_t> palette;
  for (const Rgb8& c : frame.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
  std::string text;
  if (vga.mode() == BiosMode::text80x25) {
    for (const std::string& row : text_rows_utf8(vga.text())) text += row + '\n';
  }
  page::snapshot(name, frame.pixels, frame.width, frame.height, palette, text);
}

}  // namespace outro
