// A soft look for pictures made smaller: each output pixel the exact area-weighted mean of the
// native pixels it covers.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/picture_look.h"

namespace outro {

// Output pixel x of a place P pixels wide covers native columns [x * W / P, (x + 1) * W / P) of a
// picture W wide; each native pixel weighs the part of it that lies inside, and likewise for rows.
// The mean is rounded to the nearest value. For shrinking (the kitty image, the icon); enlarging it
// blurs nothing but costs more than the nearest look.
class AreaMeanLook final : public PictureLook {
 public:
  bool reads_rgb() const override { return true; }
  int reach_px(const LookSource&, PixelRect) const override { return 0; }
  void draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) override;

 private:
  // The native pixels each place position covers and their weights, on a scale where a native
  // pixel is `place_size` units and a place pixel `native_size`.
  struct Axis {
    int native_size = 0, place_size = 0;
    std::vector<int> first;  // per place position (and one past): index into `sources`
    std::vector<int> sources;
    std::vector<std::int64_t> weights;
  };
  static void map_axis(int native_size, int place_size, Axis& axis);

  Axis columns_, rows_;
};

}  // namespace outro
