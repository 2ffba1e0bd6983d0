// Snapshot moments rendered as the snapshot files are, then handed to the page.
#include "frontends/web/page_snapshots.h"

#include <vector>

#include "frontends/web/page_bridge.h"
#include "offscreen/snapshot_content.h"

namespace outro {

void PageSnapshots::take(const Vga& vga, const std::string& name) {
  const SnapshotContent content = snapshot_content(vga);
  const IndexedFrame& frame = content.picture;
  std::vector<std::uint8_t> palette;
  for (const Rgb8& c : frame.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
  page::snapshot(name, frame.pixels, frame.width, frame.height, palette, content.text.value_or(""));
}

}  // namespace outro
