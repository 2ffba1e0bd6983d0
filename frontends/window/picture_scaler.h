// Nearest-neighbour scaling of the monitor's indexed picture into a 32-bit window surface, redrawing
// only the tiles of the picture that changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontends/window/window_layout.h"
#include "platform/render.h"

namespace outro {

// A 32-bit pixel buffer, such as a window's surface.
struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // pixels from the start of one row to the start of the next
};

// Palette entries as the buffer's pixel values, and black for the border.
struct SurfaceColours {
  std::array<std::uint32_t, 256> entries{};
  std::uint32_t black = 0;
  friend bool operator==(const SurfaceColours&, const SurfaceColours&) = default;
};

class PictureScaler {
 public:
  // Draws `picture` in `colours` into `place` of `target`, black around it, and returns the
  // rectangles of `target` that were drawn. Only the tiles that differ from the last picture drawn
  // are drawn again, unless `whole` is set (the buffer was lost or exposed) or the buffer's size,
  // the place, the picture's size or the colours changed; then all of `target` is drawn.
  const std::vector<PixelRect>& draw(const IndexedFrame& picture, const SurfaceColours& colours, PixelBuffer target,
                                     PixelRect place, bool whole);

 private:
  void prepare_mapping(int picture_width, int picture_height, PixelRect place);
  // Leaves in runs_ the picture rectangles of the changed tiles of one row of tiles, merged across,
  // and takes the changed rows into the copy of the last picture.
  void find_changed_runs(const IndexedFrame& picture, int tile_row);
  // Draws the picture's columns [x0, x1) of rows [y0, y1), scaled, and records the rectangle.
  void draw_source_rect(const IndexedFrame& picture, const SurfaceColours& colours, PixelBuffer target, int x0,
                        int x1, int y0, int y1);

  bool valid_ = false;
  std::vector<std::uint8_t> last_pixels_;
  SurfaceColours last_colours_;
  int last_width_ = 0, last_height_ = 0;  // the picture's
  int target_width_ = 0, target_height_ = 0;
  PixelRect place_;
  std::vector<int> source_x_, source_y_;  // per column and row of the place: the picture's
  std::vector<int> first_x_, first_y_;    // per picture column and row (and one past): first of the place
  std::vector<bool> changed_tiles_;
  std::vector<PixelRect> runs_;
  std::vector<PixelRect> drawn_;
};

}  // namespace outro
