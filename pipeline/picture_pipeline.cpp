// Whole and changed-region drawing through the look, the border, and the sRGB copy for looks.
#include "pipeline/picture_pipeline.h"

#include <algorithm>
#include <cstring>

#include "pipeline/nearest_look.h"
#include "pipeline/palette_expansion.h"
#include "pipeline/rect_union.h"
#include "platform/monitor.h"

namespace outro {

namespace {

// Fills [x0, x1) x [y0, y1) of `target` with one pixel value.
void fill(const OutputImage& target, int x0, int y0, int x1, int y1, std::uint32_t value) {
  const int bytes = target.format.bytes_per_pixel();
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* out = target.row(y) + static_cast<std::ptrdiff_t>(x0) * bytes;
    for (int x = x0; x < x1; ++x, out += bytes) store_pixel(out, value, bytes);
  }
}

// The output pixels of `place` that show native pixels [begin, end) of `native_size`, or a part of
// them: [floor(begin * place / native), ceil(end * place / native)).
void span_of(int begin, int end, int native_size, int place_size, int& out_begin, int& out_end) {
  out_begin = static_cast<int>(static_cast<std::int64_t>(begin) * place_size / native_size);
  out_end = static_cast<int>((static_cast<std::int64_t>(end) * place_size + native_size - 1) / native_size);
}

// The rows in either span, from the first to the last.
RowSpan joined(RowSpan a, RowSpan b) {
  if (a.begin >= a.end) return b;
  if (b.begin >= b.end) return a;
  return {std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

}  // namespace

int scanline_count(BiosMode mode) { return mode == BiosMode::planar640x480 ? 480 : 400; }

void TrackedPicture::copy_rows(const IndexedFrame& from, RowSpan rows) {
  const bool same_size = from.width == picture_.width && from.height == picture_.height;
  if (!same_size) {
    picture_ = from;
    changed_ = kAllRows;
    return;
  }
  picture_.palette = from.palette;
  const int begin = std::clamp(rows.begin, 0, from.height), end = std::clamp(rows.end, begin, from.height);
  const std::size_t row_bytes = static_cast<std::size_t>(from.width);
  std::copy_n(from.pixels.begin() + static_cast<std::ptrdiff_t>(begin * row_bytes),
              static_cast<std::size_t>(end - begin) * row_bytes,
              picture_.pixels.begin() + static_cast<std::ptrdiff_t>(begin * row_bytes));
  changed_ = joined(changed_, {begin, end});
}

void TrackedPicture::take(TrackedPicture& other) {
  mode_ = other.mode_;
  at_ = other.at_;
  copy_rows(other.picture_, joined(other.changed_, blinked_));
  other.changed_ = {};
  blinked_ = {};
  if (mode_ == BiosMode::text80x25) text_ = other.text_;
}

bool TrackedPicture::show_blinks_at(Nanos at) {
  if (at <= at_) return false;
  at_ = at;
  if (mode_ != BiosMode::text80x25 || picture_.width != kTextWidth || picture_.height != kTextHeight) return false;
  const BlinkPhase phase = blink_phase_at(at, mode_);
  const RowSpan rows = redraw_phases(text_, phase, picture_.pixels);
  text_.phase = phase;
  changed_ = joined(changed_, rows);
  blinked_ = joined(blinked_, rows);
  return rows.begin < rows.end;
}

Nanos TrackedPicture::next_blink_change() const {
  if (mode_ != BiosMode::text80x25 || !shows_blinking(text_)) return Nanos::max();
  return next_blink_change_after(at_, mode_);
}

PictureFrame TrackedPicture::frame() {
  const PictureFrame frame{picture_, mode_, at_, changed_};
  changed_ = {};
  return frame;
}

PicturePipeline::PicturePipeline() : PicturePipeline(nullptr) {}
PicturePipeline::PicturePipeline(std::unique_ptr<PictureLook> look)
    : look_(look ? std::move(look) : std::make_unique<NearestLook>()) {}
PicturePipeline::~PicturePipeline() = default;
PicturePipeline::PicturePipeline(PicturePipeline&&) noexcept = default;
PicturePipeline& PicturePipeline::operator=(PicturePipeline&&) noexcept = default;

LookSource PicturePipeline::source_of(const PictureFrame& frame) const {
  return LookSource{frame.picture, rgb_, scanline_count(frame.mode), frame.at};
}

const std::vector<PixelRect>& PicturePipeline::draw(const PictureFrame& frame, const OutputImage& target,
                                                    PixelRect place, bool whole) {
  drawn_.clear();
  const IndexedFrame& picture = frame.picture;
  const bool same = valid_ && picture.width == picture_width_ && picture.height == picture_height_ &&
                    picture.palette == palette_ && target.width == target_width_ && target.height == target_height_ &&
                    target.format == target_format_ && place == place_;
  if (whole || !same) {
    draw_whole(frame, target, place);
  } else {
    draw_changes(frame, target);
  }
  return drawn_;
}

void PicturePipeline::draw_whole(const PictureFrame& frame, const OutputImage& target, PixelRect place) {
  const IndexedFrame& picture = frame.picture;
  valid_ = true;
  picture_width_ = picture.width;
  picture_height_ = picture.height;
  palette_ = picture.palette;
  target_width_ = target.width;
  target_height_ = target.height;
  target_format_ = target.format;
  place_ = place;
  tiles_.reset(picture);
  const std::uint32_t black = pixel_value(Rgb8{}, target.format);
  fill(target, 0, 0, target.width, place.y, black);
  fill(target, 0, place.y + place.height, target.width, target.height, black);
  fill(target, 0, place.y, place.x, place.y + place.height, black);
  fill(target, place.x + place.width, place.y, target.width, place.y + place.height, black);
  if (look_->reads_rgb()) expand_rgb(picture, {0, 0, picture.width, picture.height});
  if (!place.empty() && picture.width > 0 && picture.height > 0) {
    const LookSource source = source_of(frame);
    regions_.assign(1, {0, 0, picture.width, picture.height});
    look_->forget_target();
    look_->take(source, place, regions_);
    look_->draw(source, place, place, target);
  }
  drawn_.push_back({0, 0, target.width, target.height});
}

void PicturePipeline::draw_changes(const PictureFrame& frame, const OutputImage& target) {
  const IndexedFrame& picture = frame.picture;
  const std::vector<PixelRect>& changed = tiles_.compare(picture, frame.changed_rows);
  if (place_.empty()) return;
  if (look_->reads_rgb()) {
    for (const PixelRect& native : changed) expand_rgb(picture, native);
  }
  const LookSource source = source_of(frame);
  regions_.assign(changed.begin(), changed.end());
  look_->take(source, place_, regions_);
  const int reach = look_->reach_px(source, place_);
  for (const PixelRect& native : regions_) {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    span_of(native.x, native.x + native.width, picture.width, place_.width, x0, x1);
    span_of(native.y, native.y + native.height, picture.height, place_.height, y0, y1);
    x0 = std::max(0, x0 - reach);
    y0 = std::max(0, y0 - reach);
    x1 = std::min(place_.width, x1 + reach);
    y1 = std::min(place_.height, y1 + reach);
    if (x0 >= x1 || y0 >= y1) continue;
    drawn_.push_back({place_.x + x0, place_.y + y0, x1 - x0, y1 - y0});
  }
  // Regions that the reach made overlap are drawn as disjoint parts of their union: every pixel
  // once, and none outside them.
  make_disjoint(drawn_);
  for (const PixelRect& region : drawn_) look_->draw(source, place_, region, target);
}

void PicturePipeline::expand_rgb(const IndexedFrame& picture, PixelRect native) {
  rgb_.resize(picture.pixels.size());
  for (int y = native.y; y < native.y + native.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    for (int x = native.x; x < native.x + native.width; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(x);
      rgb_[i] = picture.palette[picture.pixels[i]];
    }
  }
}

PictureImage::PictureImage(PixelFormat format, std::unique_ptr<PictureLook> look)
    : format_(format), pipeline_(std::move(look)) {}

const std::vector<PixelRect>& PictureImage::update(const PictureFrame& frame, int width, int height) {
  width = width > 0 ? width : frame.picture.width;
  height = height > 0 ? height : frame.picture.height;
  return update(frame, width, height, {0, 0, width, height});
}

const std::vector<PixelRect>& PictureImage::update(const PictureFrame& frame, int width, int height, PixelRect place) {
  width_ = width;
  height_ = height;
  const int bytes = format_.bytes_per_pixel();
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                 static_cast<std::size_t>(bytes));
  const OutputImage target{pixels_.data(), width_, height_, static_cast<std::ptrdiff_t>(width_) * bytes, format_};
  return pipeline_.draw(frame, target, place);
}

}  // namespace outro
