// The monitor look: a VGA monitor's scanlines, beam, shadow mask and afterglow, in fixed point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pipeline/crt_afterglow.h"
#include "pipeline/crt_beam.h"
#include "pipeline/crt_light.h"
#include "pipeline/picture_look.h"
#include "platform/vga.h"

namespace outro {

// The shadow mask: columns alternately magenta and green by kMaskStrength, on from kMaskWidth
// output columns (three device pixels per column of a 640-wide picture), where its 2-pixel period
// is fine beside every mode's pixels; on smaller pictures it would beat against them.
inline constexpr double kMaskStrength = 0.12;
inline constexpr int kMaskWidth = 1920;

// All arithmetic of a frame is on integers: linear light in 1/32767 (crt_light.h), the beam in
// 1/8192, the columns in 1/32768, the afterglow in 1/65536; the tables are built once per size
// from IEEE basic operations (crt_functions.h). So the bytes are the same on every platform.
class CrtLook final : public PictureLook {
 public:
  // The tube of the emulated PC's monitor: a colour one has the shadow mask; a mono one has none and
  // a single white phosphor (every channel glows and fades alike), so a grey picture stays grey.
  explicit CrtLook(MonitorKind monitor = MonitorKind::colour);

  bool reads_rgb() const override { return true; }
  void take(const LookSource& source, PixelRect place, std::vector<PixelRect>& regions) override;
  int reach_px(const LookSource& source, PixelRect place) const override;
  // Writes only the parts of `region` whose light changed since the look drew them into `target`.
  void draw(const LookSource& source, PixelRect place, PixelRect region, const OutputImage& target) override;
  void forget_target() override;
  bool settling() const override { return fading(); }

  // Takes a frame's native picture (`width` x `height` sRGB pixels, drawn as `scanlines` lines) at
  // emulated time `at`; only the pixels of `compared` (default: all) may differ from the picture
  // taken last. The
  // afterglow fades by the time since the frame taken last, and new light takes over where it is
  // brighter. Returns the native pixels whose light changed: those of the picture that changed and
  // those still fading; all of them after a size change, for the first frame, or when `at` lies
  // more than kAfterglowEnd before the last frame's time (the afterglow starts anew; a little
  // before counts as the same moment).
  PixelRect take_picture(std::span<const Rgb8> rgb, int width, int height, int scanlines, Nanos at,
                         std::span<const PixelRect> compared);
  PixelRect take_picture(std::span<const Rgb8> rgb, int width, int height, int scanlines, Nanos at);
  // Whether some afterglow is still fading: a still picture needs frames until it has ended, and
  // then it is the same as without afterglow.
  bool fading() const { return !fading_.empty(); }
  // Writes `region` (inside `place`) of the picture taken last, shown filling `place` of `target`.
  void draw_picture(PixelRect place, PixelRect region, const OutputImage& target);
  // The same, but only the parts whose light changed since the look drew them into `target`, which
  // has held all it was given since (the last forget_target(), or the last target of another size,
  // format or place: then all of it).
  void draw_changes(PixelRect place, PixelRect region, const OutputImage& target);
  // The pixels of a `place`-sized picture (from its corner) that the light of `native` pixels reaches.
  PixelRect reach_of(PixelRect native, int width, int height);

 private:
  void prepare_output(int width, int height);
  // light_now_ = the light of rgb's pixels [from, to).
  void decode(std::span<const Rgb8> rgb, std::size_t from, std::size_t to);
  // glow_ = light_now_ over columns [x0, x1) of native row y: the afterglow there has ended.
  void copy_light(int y, int x0, int x1);
  // Native row `native_row` spread over output columns [x0, x1) into `light`; whether any is lit.
  bool filter_row(int native_row, int x0, int x1, std::int16_t* light) const;
  // Native row `native_row` over all output columns, filtered again where its light changed;
  // nullptr where all of the row is dark.
  const std::int16_t* filtered_row(int native_row);
  // Native row y's light changed over columns [x0, x1): the filtered row is stale there.
  void mark_stale(int y, int x0, int x1);
  // Output row y's taps whose filtered rows have light, into lit_taps_ and lit_rows_; how many.
  std::size_t lit_taps(int y);
  // Columns [x0, x1) of an output row of `lit` such taps into `out`; black without any.
  void draw_span(std::size_t lit, int x0, int x1, const PixelFormat& format, std::uint8_t* out);
  static void write_black(int count, const PixelFormat& format, std::uint8_t* out);
  void write_row(const std::uint16_t* linear, int count, const PixelFormat& format, std::uint8_t* out) const;

  LightTables light_;
  Phosphors phosphors_;
  bool shadow_mask_;

  // The native picture and its light.
  int width_ = 0, height_ = 0, scanlines_ = 0;
  std::vector<Rgb8> picture_;
  std::vector<std::uint16_t> light_now_;  // the picture's light, 3 values a pixel
  std::vector<std::uint16_t> glow_;       // the phosphors' light with afterglow
  PixelRect fading_;                      // where glow_ is above light_now_
  Nanos at_{0};
  bool taken_ = false;

  // The output's tables, for its size and the native picture's.
  int output_width_ = 0, output_height_ = 0, built_for_width_ = 0, built_for_height_ = 0, built_for_scanlines_ = 0;
  BeamRows rows_;
  ColumnTaps columns_;
  bool mask_ = false;
  std::vector<std::int32_t> column_pairs_;  // with two taps a column: its first sample and weights, together
#if defined(__SSE2__)
  std::vector<std::int32_t> sample_first_;     // and for each sample of a row: its first tap's sample
  std::vector<std::uint16_t> sample_weights_;  // and its taps' weights, the first's row then the second's
#endif
  int reach_px_ = 0;

  // The output's rows are worked out again chunk by chunk of chunk_ output columns (bit c of a row's
  // marks: chunk c).
  int chunk_ = 16;  // at most 64 chunks a row

  // Every native row spread over the output's columns, kept from frame to frame: a row is filtered
  // again only in the chunks of output columns that read light that changed (stale_, a native
  // row's marks; readers_first_, readers_end_: the output columns that read each native one).
  std::vector<std::int16_t> filtered_;  // native rows x output columns x 3
  std::vector<std::uint64_t> stale_;
  std::vector<char> row_lit_;  // whether any of the native row's light is above 0
  std::vector<int> readers_first_, readers_end_;
  std::vector<int> first_reading_row_, last_reading_row_;  // per native row: the output rows that read it

  // The chunks of the output that the target does not hold as they are now: those whose light
  // changed since they were drawn into it, all of a new target (of another format or place).
  std::vector<std::uint64_t> output_stale_;
  PixelFormat drawn_format_;
  PixelRect drawn_place_;

  // One output row's work.
  std::vector<BeamTap> lit_taps_;
  std::vector<const std::int16_t*> lit_rows_;
  std::vector<std::int32_t> sums_;      // its light, in the beam's units
  std::vector<std::uint16_t> linear_;   // and clipped, in linear light
  std::vector<std::int16_t> mask_row_;  // the shadow mask's factor for each sample of the place's row
};

}  // namespace outro
