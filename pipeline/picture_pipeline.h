// The picture pipeline: a native picture to output pixels at a place, through one look, redrawing
// only what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pipeline/changed_tiles.h"
#include "pipeline/output_image.h"
#include "pipeline/picture_look.h"
#include "platform/finished_frame.h"

namespace outro {

// All rows of any picture.
inline constexpr RowSpan kAllRows{0, 1 << 30};

// A finished frame's picture as the pipeline takes it.
struct PictureFrame {
  const IndexedFrame& picture;  // native size, with its palette
  BiosMode mode = BiosMode::text80x25;
  Nanos at{0};  // emulated time
  // The rows that may differ from the last picture the pipeline was given; only these are compared.
  RowSpan changed_rows = kAllRows;
};

inline PictureFrame picture_frame_of(const FinishedFrame& frame) { return {frame.picture(), frame.mode(), frame.at()}; }

// A copy of a finished frame's picture, for a face that shows it later or on another thread.
struct HeldPicture {
  IndexedFrame picture;
  BiosMode mode = BiosMode::text80x25;
  Nanos at{0};

  void hold(const FinishedFrame& frame) {
    picture = frame.picture();
    mode = frame.mode();
    at = frame.at();
  }
  PictureFrame frame() const { return {picture, mode, at}; }
};

// A copy of finished frames' pictures kept up to date row by row, for a face that shows them on
// another thread: it copies only the rows that changed, and remembers them until the picture is
// next handed on, so that the pipeline compares only those. A text screen held can be shown at the
// blink phases of later refreshes, as the monitor would show it while video memory stays as it is.
class TrackedPicture {
 public:
  // Takes the frame's picture: only its changed rows when the picture held is its version before.
  void hold(const FinishedFrame& frame) {
    mode_ = frame.mode();
    at_ = frame.at();
    const std::uint64_t version = frame.picture_version();
    copy_rows(frame.picture(), version == version_ + 1 ? frame.changed_rows() : kAllRows);
    version_ = version;
    if (mode_ == BiosMode::text80x25) text_ = frame.text();
  }
  // Takes the picture of `other` (its changed rows when the sizes match, and those this one drew
  // again for a blink), and the rows `other` had changed since it was last handed on.
  void take(TrackedPicture& other);

  // The picture at the later emulated time `at`: a text screen's cells that the blink phases then
  // change are drawn again. Returns whether any were.
  bool show_blinks_at(Nanos at);
  // The emulated time of the next refresh after the picture's own whose blink phases change what
  // it shows; never (Nanos::max()) in the graphics modes or when nothing on the screen blinks.
  Nanos next_blink_change() const;

  const IndexedFrame& picture() const { return picture_; }
  // The picture with the rows changed since the last call of frame() (all at the first).
  PictureFrame frame();

 private:
  void copy_rows(const IndexedFrame& from, RowSpan rows);

  IndexedFrame picture_;
  std::uint64_t version_ = 0;  // of the frame's picture held, 0 for none
  BiosMode mode_ = BiosMode::text80x25;
  Nanos at_{0};
  RowSpan changed_ = kAllRows;  // since the last frame()
  TextState text_;              // what a text picture shows, its blink phases included
  RowSpan blinked_;             // rows drawn again by show_blinks_at since the last take()
};

// The lines a VGA monitor draws for a mode: 480 in 640x480, else 400 (320x200 draws each line twice).
int scanline_count(BiosMode mode);

// One palette expansion, one look (the nearest-neighbour scaler unless another is given) and the
// changed regions in output pixels. Used on one thread.
class PicturePipeline {
 public:
  PicturePipeline();
  explicit PicturePipeline(std::unique_ptr<PictureLook> look);
  ~PicturePipeline();
  PicturePipeline(PicturePipeline&&) noexcept;
  PicturePipeline& operator=(PicturePipeline&&) noexcept;

  // Draws `frame` filling `place` of `target` (which `place` lies within), black around it, and
  // returns the rectangles of `target` that were drawn. Only the regions that changed since the
  // last draw are drawn, grown by the look's reach, unless `whole` is set (the target was lost) or
  // the target's size or format, the place, the picture's size or its palette changed: then all of
  // `target` is. Each draw after the first assumes `target` holds what the last one left.
  const std::vector<PixelRect>& draw(const PictureFrame& frame, const OutputImage& target, PixelRect place,
                                     bool whole = false);
  // Whether the look would still change the picture if it stayed as it is (an afterglow fading):
  // the face draws frames until it is false, unchanged ones too.
  bool settling() const { return look_->settling(); }

 private:
  void draw_whole(const PictureFrame& frame, const OutputImage& target, PixelRect place);
  void draw_changes(const PictureFrame& frame, const OutputImage& target);
  LookSource source_of(const PictureFrame& frame) const;
  void expand_rgb(const IndexedFrame& picture, PixelRect native);

  std::unique_ptr<PictureLook> look_;
  bool valid_ = false;
  int picture_width_ = 0, picture_height_ = 0;
  std::vector<Rgb8> palette_;
  int target_width_ = 0, target_height_ = 0;
  PixelFormat target_format_;
  PixelRect place_;
  ChangedTiles tiles_;
  std::vector<Rgb8> rgb_;           // the native picture in sRGB, for looks that read it
  std::vector<PixelRect> regions_;  // native regions to draw: the picture's changes and the look's
  std::vector<PixelRect> drawn_;
};

// The picture filling an image of its own (no border), kept from one frame to the next so that
// only what changed is drawn again.
class PictureImage {
 public:
  explicit PictureImage(PixelFormat format, std::unique_ptr<PictureLook> look = nullptr);

  // Brings the image to `frame` at width x height (the picture's own size when 0), and returns
  // the rectangles that were drawn.
  const std::vector<PixelRect>& update(const PictureFrame& frame, int width = 0, int height = 0);
  // The same with the picture filling `place` of the width x height image, black around it.
  const std::vector<PixelRect>& update(const PictureFrame& frame, int width, int height, PixelRect place);

  int width() const { return width_; }
  int height() const { return height_; }
  bool settling() const { return pipeline_.settling(); }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::span<std::uint8_t> pixels() { return pixels_; }

 private:
  PixelFormat format_;
  PicturePipeline pipeline_;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace outro
