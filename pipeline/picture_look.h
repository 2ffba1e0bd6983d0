// The post-process stage: how the native picture becomes the output rectangle (the monitor's look).
#pragma once

#include <span>
#include <vector>

#include "pipeline/output_image.h"
#include "platform/palettes.h"
#include "platform/tick_clock.h"
#include "platform/video_decoding.h"

namespace outro {

// The native picture as a look receives it, never scaled: a look scales it itself.
struct LookSource {
  const IndexedFrame& indexed;  // palette indices at native size (720x400, 640x480, 320x200) and the palette
  std::span<const Rgb8> rgb;    // the same picture in sRGB, row by row; filled only for looks that read it
  int scanlines = 0;            // lines the monitor draws for the mode: 400, or 480 in 640x480
  Nanos at{0};                  // emulated time of the frame
};

// One look, used on one thread. The pipeline calls draw() for the regions that changed (and the
// whole place when the picture's size, the palette, the place or the target changed).
class PictureLook {
 public:
  virtual ~PictureLook() = default;
  // Whether draw() reads source.rgb (else only the indices and the palette).
  virtual bool reads_rgb() const = 0;
  // Takes each frame once before its regions are drawn, shown filling `place`; `regions` holds the
  // native regions whose pixels may have changed since the last frame (all of the picture when it
  // is drawn whole). A look whose light changes by itself (an afterglow fading) adds the native
  // regions that changed so; the pipeline draws them too.
  virtual void take(const LookSource& /*source*/, PixelRect /*place*/, std::vector<PixelRect>& /*regions*/) {}
  // Whether the look would still change a picture that stays as it is (an afterglow fading): a
  // face then keeps drawing the picture, at later times, until it is false.
  virtual bool settling() const { return false; }
  // How far, in output pixels, the light of a native pixel reaches past the output pixels it maps
  // to in `place`: a change of the picture redraws its region grown by this much.
  virtual int reach_px(const LookSource& source, PixelRect place) const = 0;
  // Writes the output pixels of `region` (inside `place`) of `source` shown filling `place` of
  // `target`, and nothing outside `region`.
  virtual void draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) = 0;
  // The target no longer holds what the look drew into it: the pipeline draws all of it next. Until
  // then, as the pipeline draws only changes, the target keeps every pixel drawn into it, and a look
  // may leave pixels whose light did not change as they are.
  virtual void forget_target() {}
};

}  // namespace outro
