// The monitor look's frame: afterglow on the native picture's light, then each output row as the
// beam taps of its scanlines, each tap a native row spread across the output columns.
#include "pipeline/crt_look.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "pipeline/nearest_look.h"

namespace outro {

namespace {

// The mask's factors in units of 1/8192 for even and odd columns, R, G, B: magenta, then green.
constexpr int kMaskHigh = static_cast<int>((1 + kMaskStrength) * BeamRows::kOne + 0.5);
constexpr int kMaskLow = static_cast<int>((1 - kMaskStrength) * BeamRows::kOne + 0.5);
constexpr int kMask[2][3] = {{kMaskHigh, kMaskLow, kMaskHigh}, {kMaskLow, kMaskHigh, kMaskLow}};
constexpr int kHalf = BeamRows::kOne / 2;

// The smallest rectangle holding both.
PixelRect united(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.width, b.x + b.width) - x0, std::max(a.y + a.height, b.y + b.height) - y0};
}

}  // namespace

std::unique_ptr<PictureLook> screen_look(bool crt) {
  if (crt) return std::make_unique<CrtLook>();
  return std::make_unique<NearestLook>();
}

CrtLook::CrtLook(MonitorKind monitor)
    : phosphors_(monitor == MonitorKind::colour ? kColourPhosphors : kWhitePhosphor),
      shadow_mask_(monitor == MonitorKind::colour) {}

PixelRect CrtLook::take_picture(std::span<const Rgb8> rgb, int width, int height, int scanlines, Nanos at,
                                std::optional<PixelRect> compared) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  auto decode = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      light_now_[3 * i] = light_.linear(rgb[i].r);
      light_now_[3 * i + 1] = light_.linear(rgb[i].g);
      light_now_[3 * i + 2] = light_.linear(rgb[i].b);
    }
  };
  if (!taken_ || width != width_ || height != height_ || scanlines != scanlines_ || at < at_ - kAfterglowEnd) {
    width_ = width;
    height_ = height;
    scanlines_ = scanlines;
    picture_.assign(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(pixels));
    light_now_.resize(3 * pixels);
    decode(0, pixels);
    glow_ = light_now_;
    fading_ = {};
    at_ = at;
    taken_ = true;
    return {0, 0, width, height};
  }
  // The picture's changes: the rows that differ, between their first and last differing columns.
  const PixelRect within = compared.value_or(PixelRect{0, 0, width, height});
  PixelRect changed;
  for (int y = std::max(within.y, 0); y < std::min(within.y + within.height, height); ++y) {
    const Rgb8* now = rgb.data() + static_cast<std::size_t>(y) * width;
    Rgb8* held = picture_.data() + static_cast<std::size_t>(y) * width;
    static_assert(sizeof(Rgb8) == 3);  // rows compare as bytes
    if (std::memcmp(now, held, sizeof(Rgb8) * static_cast<std::size_t>(width)) == 0) continue;
    int x0 = 0, x1 = width;
    while (now[x0] == held[x0]) ++x0;
    while (now[x1 - 1] == held[x1 - 1]) --x1;
    std::copy(now + x0, now + x1, held + x0);
    const std::size_t row = static_cast<std::size_t>(y) * width;
    decode(row + x0, row + x1);
    changed = united(changed, {x0, y, x1 - x0, 1});
  }
  // A frame a little before the last one (a face's own later redraw) is the same moment.
  const std::array<std::uint32_t, 3> factors = afterglow_factors(phosphors_, at - at_);
  const bool time_passed = at > at_;
  at_ = std::max(at, at_);
  const PixelRect update = time_passed ? united(changed, fading_) : changed;
  PixelRect still_fading;
  for (int y = update.y; y < update.y + update.height; ++y) {
    const std::size_t at_row = 3 * (static_cast<std::size_t>(y) * width + update.x);
    if (fade_afterglow(glow_.data() + at_row, light_now_.data() + at_row, static_cast<std::size_t>(update.width),
                       factors)) {
      still_fading = united(still_fading, {update.x, y, update.width, 1});
    }
  }
  fading_ = time_passed ? still_fading : united(still_fading, fading_);
  return update;
}

void CrtLook::prepare_output(int width, int height) {
  if (width == output_width_ && height == output_height_ && built_for_width_ == width_ &&
      built_for_height_ == height_ && built_for_scanlines_ == scanlines_) {
    return;
  }
  output_width_ = width;
  output_height_ = height;
  built_for_width_ = width_;
  built_for_height_ = height_;
  built_for_scanlines_ = scanlines_;
  rows_ = BeamRows(height, scanlines_, height_);
  columns_ = ColumnTaps(width, width_, column_spread(width, width_));
  mask_ = shadow_mask_ && width >= kMaskWidth;
  column_pairs_.clear();
  if (columns_.taps() == 2) {
    for (int x = 0; x < width; ++x) {
      column_pairs_.insert(column_pairs_.end(),
                           {3 * columns_.first(x), columns_.weights(x)[0], columns_.weights(x)[1]});
    }
  }
  slot_row_.assign(static_cast<std::size_t>(rows_.most_taps() + 1), -1);

  // The reach: how far the output pixels a native row or column lights lie past those that show
  // it when sharp (the native pixel under each output pixel's centre).
  reach_px_ = 0;
  std::vector<int> first_lit(std::max(width_, height_), -1), last_lit(std::max(width_, height_), -1);
  auto widen = [&](int native, int output) {
    if (first_lit[native] < 0) first_lit[native] = output;
    last_lit[native] = output;
  };
  auto reach_over = [&](int outputs, int natives) {
    for (int o = 0; o < outputs; ++o) {
      const int sharp = static_cast<int>((2LL * o + 1) * natives / (2LL * outputs));
      if (first_lit[sharp] >= 0) reach_px_ = std::max({reach_px_, first_lit[sharp] - o, o - last_lit[sharp]});
    }
  };
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < rows_.tap_count(y); ++k) widen(rows_.taps(y)[k].row, y);
  }
  reach_over(height, height_);
  std::fill(first_lit.begin(), first_lit.end(), -1);
  for (int x = 0; x < width; ++x) {
    for (int t = 0; t < columns_.taps(); ++t) {
      if (columns_.weights(x)[t] != 0) widen(columns_.first(x) + t, x);
    }
  }
  reach_over(width, width_);
}

void CrtLook::take(const LookSource& source, PixelRect place, std::vector<PixelRect>& regions) {
  const PixelRect faded = fading_;  // where the afterglow fades at this frame
  PixelRect changed;
  for (const PixelRect& r : regions) changed = united(changed, r);
  take_picture(source.rgb, source.indexed.width, source.indexed.height, source.scanlines, source.at, changed);
  if (!faded.empty()) regions.push_back(faded);
  prepare_output(place.width, place.height);
}

int CrtLook::reach_px(const LookSource&, PixelRect) const { return reach_px_; }

void CrtLook::draw(const LookSource&, PixelRect place, PixelRect region, const OutputImage& target) {
  draw_picture(place, region, target);
}

PixelRect CrtLook::reach_of(PixelRect native, int width, int height) {
  prepare_output(width, height);
  int x0 = width, x1 = 0, y0 = height, y1 = 0;
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < rows_.tap_count(y); ++k) {
      const int row = rows_.taps(y)[k].row;
      if (row >= native.y && row < native.y + native.height) {
        y0 = std::min(y0, y);
        y1 = y + 1;
      }
    }
  }
  for (int x = 0; x < width; ++x) {
    if (columns_.first(x) < native.x + native.width && columns_.first(x) + columns_.taps() > native.x) {
      x0 = std::min(x0, x);
      x1 = x + 1;
    }
  }
  return x1 > x0 && y1 > y0 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

void CrtLook::filter_row(int native_row, int x0, int x1, std::int16_t* light) const {
  const std::uint16_t* source = glow_.data() + 3 * static_cast<std::size_t>(native_row) * width_;
  const int taps = columns_.taps();
  constexpr std::int32_t kRound = ColumnTaps::kOne / 2;
  std::int16_t* e = light;
  if (taps == 2) {
    const std::int32_t* pair = column_pairs_.data() + 3 * static_cast<std::size_t>(x0);
    for (int x = x0; x < x1; ++x, e += 3, pair += 3) {
      const std::uint16_t* s = source + pair[0];
      const std::int32_t w0 = pair[1], w1 = pair[2];
      e[0] = static_cast<std::int16_t>((w0 * s[0] + w1 * s[3] + kRound) >> 15);
      e[1] = static_cast<std::int16_t>((w0 * s[1] + w1 * s[4] + kRound) >> 15);
      e[2] = static_cast<std::int16_t>((w0 * s[2] + w1 * s[5] + kRound) >> 15);
    }
  } else {
    for (int x = x0; x < x1; ++x, e += 3) {
      const std::uint16_t* s = source + 3 * columns_.first(x);
      const std::int32_t* w = columns_.weights(x);
      for (int c = 0; c < 3; ++c) {
        std::int32_t sum = kRound;
        for (int t = 0; t < taps; ++t) sum += w[t] * s[3 * t + c];
        e[c] = static_cast<std::int16_t>(sum >> 15);
      }
    }
  }
}

const std::int16_t* CrtLook::filtered_row(int native_row, int x0, int x1) {
  const std::size_t samples = 3 * static_cast<std::size_t>(x1 - x0);
  const std::size_t slot = static_cast<std::size_t>(native_row) % slot_row_.size();
  std::int16_t* light = slots_.data() + slot * samples;
  if (slot_row_[slot] != native_row) {
    filter_row(native_row, x0, x1, light);
    slot_row_[slot] = native_row;
  }
  return light;
}

void CrtLook::draw_picture(PixelRect place, PixelRect region, const OutputImage& target) {
  prepare_output(place.width, place.height);
  // The region from the place's corner.
  const int x0 = std::max(region.x - place.x, 0), x1 = std::min(region.x + region.width - place.x, place.width);
  const int y0 = std::max(region.y - place.y, 0), y1 = std::min(region.y + region.height - place.y, place.height);
  if (x1 <= x0 || y1 <= y0) return;
  const std::size_t samples = 3 * static_cast<std::size_t>(x1 - x0);
  slots_.resize(slot_row_.size() * samples);
  std::fill(slot_row_.begin(), slot_row_.end(), -1);
  sums_.resize(samples);
  linear_.resize(samples);
  const int bytes = target.format.bytes_per_pixel();
  for (int y = y0; y < y1; ++y) {
    std::int32_t* sums = sums_.data();
    const BeamTap* taps = rows_.taps(y);
    for (int k = 0; k < rows_.tap_count(y); ++k) {
      const std::int16_t* light = filtered_row(taps[k].row, x0, x1);
      // The tap's weight for light E is dark + bright_extra * E (in 16 bits: the high half of
      // 2 * bright_extra * E), and its light that weight times E.
      const std::int16_t dark = taps[k].dark;
      const std::int16_t extra2 = static_cast<std::int16_t>(2 * taps[k].bright_extra);
      const auto weight = [&](std::int16_t e) { return static_cast<std::int16_t>(dark + ((extra2 * e) >> 16)); };
      if (k == 0) {
        for (std::size_t i = 0; i < samples; ++i) sums[i] = weight(light[i]) * light[i];
      } else {
        for (std::size_t i = 0; i < samples; ++i) sums[i] += weight(light[i]) * light[i];
      }
    }
    if (rows_.tap_count(y) == 0) std::fill(sums, sums + samples, 0);
    // Linear light, shadow mask, clipped to white: every value from white up encodes as 255. No
    // tap gives negative light (dark >= 0, dark + bright_extra >= 0, E^2 <= E).
    std::uint16_t* linear = linear_.data();
    if (mask_) {
      for (int x = x0, i = 0; x < x1; ++x) {
        for (int c = 0; c < 3; ++c, ++i) {
          const int masked = (((sums[i] + kHalf) >> 13) * kMask[x & 1][c] + kHalf) >> 13;
          linear[i] = static_cast<std::uint16_t>(std::min(masked, kLinearWhite));
        }
      }
    } else {
      for (std::size_t i = 0; i < samples; ++i) {
        linear[i] = static_cast<std::uint16_t>(std::min((sums[i] + kHalf) >> 13, kLinearWhite));
      }
    }
    write_row(linear_.data(), x1 - x0, target.format,
              target.row(place.y + y) + static_cast<std::ptrdiff_t>(place.x + x0) * bytes);
  }
}

void CrtLook::write_row(const std::uint16_t* linear, int count, const PixelFormat& format, std::uint8_t* out) const {
  const std::uint8_t* encoding = light_.encoding();
  // One 32-bit store a pixel; the usual channel orders with shifts known to the compiler.
  const auto words = [&](auto red_shift, auto green_shift, auto blue_shift) {
    for (int x = 0; x < count; ++x, linear += 3, out += 4) {
      const std::uint32_t word = format.fill | std::uint32_t{encoding[linear[0]]} << red_shift |
                                 std::uint32_t{encoding[linear[1]]} << green_shift |
                                 std::uint32_t{encoding[linear[2]]} << blue_shift;
      std::memcpy(out, &word, 4);
    }
  };
  using Shift = std::integral_constant<int, 0>;
  if (format.layout != PixelLayout::packed32) {  // rgb24
    for (int i = 0; i < 3 * count; ++i) out[i] = encoding[linear[i]];
  } else if (format.red_shift == 0 && format.green_shift == 8 && format.blue_shift == 16) {
    words(Shift{}, std::integral_constant<int, 8>{}, std::integral_constant<int, 16>{});
  } else if (format.red_shift == 16 && format.green_shift == 8 && format.blue_shift == 0) {
    words(std::integral_constant<int, 16>{}, std::integral_constant<int, 8>{}, Shift{});
  } else {
    words(format.red_shift, format.green_shift, format.blue_shift);
  }
}

}  // namespace outro
