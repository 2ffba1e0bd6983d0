// The default look: nearest-neighbour scaling, sharp pixels, whole-number factors where they fit.
#pragma once

#include <vector>

#include "pipeline/palette_expansion.h"
#include "pipeline/picture_look.h"

namespace outro {

// Output pixel (x, y) of the place shows the native pixel under its centre: column
// (2x + 1) * native_width / (2 * place_width), and likewise for rows; with a whole-number factor f
// that is column x / f. Writes indices, RGB or 32-bit pixels; its light reaches nothing beyond.
class NearestLook final : public PictureLook {
 public:
  bool reads_rgb() const override { return false; }
  int reach_px(const LookSource&, PixelRect) const override { return 0; }
  void draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) override;

 private:
  void map_axes(int native_width, int native_height, PixelRect place);
  void draw_row(const std::uint8_t* indices, int place_x0, int count, std::uint8_t* out) const;

  PaletteExpansion colours_;
  int native_width_ = 0, native_height_ = 0, place_width_ = 0, place_height_ = 0;
  int factor_x_ = 0;                // the whole-number column factor, or 0
  std::vector<int> source_column_;  // per place column
  std::vector<int> source_row_;     // per place row
};

}  // namespace outro
