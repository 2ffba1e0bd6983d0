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

// The first byte at which a and b differ (n if none), and the end of the last (0 if none): blocks
// of 64 bytes by memcmp, then byte by byte within the block.
constexpr std::size_t kBlock = 64;
std::size_t first_difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
std::size_t end_of_differences(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t end = n;
  while (end >= kBlock && std::memcmp(a + end - kBlock, b + end - kBlock, kBlock) == 0) end -= kBlock;
  while (end > 0 && a[end - 1] == b[end - 1]) --end;
  return end;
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
  // A frame a little before the last one (a face's own later redraw) is the same moment. Once every
  // phosphor's afterglow has ended (from about 9 ms on), the light is the picture's: no fading step.
  const std::array<std::uint32_t, 3> factors = afterglow_factors(phosphors_, at - at_);
  const bool time_passed = at > at_;
  const bool ended = time_passed && factors == std::array<std::uint32_t, 3>{};
  at_ = std::max(at, at_);
  // The picture's changes: the rows that differ, between their first and last differing columns.
  const PixelRect within = compared.value_or(PixelRect{0, 0, width, height});
  const int from_x = std::max(within.x, 0), to_x = std::min(within.x + within.width, width);
  PixelRect changed;
  for (int y = std::max(within.y, 0); y < std::min(within.y + within.height, height) && from_x < to_x; ++y) {
    const Rgb8* now = rgb.data() + static_cast<std::size_t>(y) * width;
    Rgb8* held = picture_.data() + static_cast<std::size_t>(y) * width;
    static_assert(sizeof(Rgb8) == 3);  // rows compare as bytes
    const auto* a = reinterpret_cast<const std::uint8_t*>(now + from_x);
    const auto* b = reinterpret_cast<const std::uint8_t*>(held + from_x);
    const std::size_t bytes = sizeof(Rgb8) * static_cast<std::size_t>(to_x - from_x);
    const std::size_t first = first_difference(a, b, bytes);
    if (first == bytes) continue;
    const int x0 = from_x + static_cast<int>(first / 3);
    const int x1 = from_x + static_cast<int>((end_of_differences(a, b, bytes) + 2) / 3);
    std::copy(now + x0, now + x1, held + x0);
    const std::size_t row = static_cast<std::size_t>(y) * width;
    decode(row + x0, row + x1);
    if (ended) copy_light(y, x0, x1);
    changed = united(changed, {x0, y, x1 - x0, 1});
  }
  if (ended) {
    for (int y = fading_.y; y < fading_.y + fading_.height; ++y) copy_light(y, fading_.x, fading_.x + fading_.width);
    const PixelRect update = united(changed, fading_);
    fading_ = {};
    return update;
  }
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

void CrtLook::copy_light(int y, int x0, int x1) {
  const std::size_t from = 3 * (static_cast<std::size_t>(y) * width_ + x0), to = from + 3 * (x1 - x0);
  std::copy(light_now_.begin() + from, light_now_.begin() + to, glow_.begin() + from);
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

bool CrtLook::filter_row(int native_row, int x0, int x1, std::int16_t* light) const {
  const std::uint16_t* source = glow_.data() + 3 * static_cast<std::size_t>(native_row) * width_;
  const int taps = columns_.taps();
  // The native columns these output columns take: when all are dark, so is the row.
  std::uint16_t lit = 0;
  for (int i = 3 * columns_.first(x0); i < 3 * (columns_.first(x1 - 1) + taps); ++i) lit |= source[i];
  if (lit == 0) {
    std::fill(light, light + 3 * static_cast<std::size_t>(x1 - x0), std::int16_t{0});
    return false;
  }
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
  return true;
}

const std::int16_t* CrtLook::filtered_row(int native_row, int x0, int x1) {
  const std::size_t samples = 3 * static_cast<std::size_t>(x1 - x0);
  const std::size_t slot = static_cast<std::size_t>(native_row) % slot_row_.size();
  std::int16_t* light = slots_.data() + slot * samples;
  if (slot_row_[slot] != native_row) {
    slot_lit_[slot] = filter_row(native_row, x0, x1, light);
    slot_row_[slot] = native_row;
  }
  return slot_lit_[slot] ? light : nullptr;
}

namespace {

// One tap's light for filtered light e: its weight for e, dark + bright_extra * e (in 16 bits: the
// high half of 2 * bright_extra * e), times e.
struct TapLight {
  explicit TapLight(const BeamTap& tap) : dark(tap.dark), extra2(static_cast<std::int16_t>(2 * tap.bright_extra)) {}
  std::int32_t operator()(std::int16_t e) const {
    return static_cast<std::int16_t>(dark + ((extra2 * e) >> 16)) * std::int32_t{e};
  }
  std::int16_t dark, extra2;
};

}  // namespace

void CrtLook::draw_picture(PixelRect place, PixelRect region, const OutputImage& target) {
  prepare_output(place.width, place.height);
  // The region from the place's corner.
  const int x0 = std::max(region.x - place.x, 0), x1 = std::min(region.x + region.width - place.x, place.width);
  const int y0 = std::max(region.y - place.y, 0), y1 = std::min(region.y + region.height - place.y, place.height);
  if (x1 <= x0 || y1 <= y0) return;
  const std::size_t samples = 3 * static_cast<std::size_t>(x1 - x0);
  slots_.resize(slot_row_.size() * samples);
  std::fill(slot_row_.begin(), slot_row_.end(), -1);
  slot_lit_.assign(slot_row_.size(), false);
  sums_.resize(samples);
  linear_.resize(samples);
  // The shadow mask's factor for each sample, by its column's parity from the place's corner.
  if (mask_) {
    mask_row_.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) mask_row_[i] = static_cast<std::int16_t>(kMask[(x0 + i / 3) & 1][i % 3]);
  }
  const int bytes = target.format.bytes_per_pixel();
  std::vector<TapLight> lit_taps;
  std::vector<const std::int16_t*> lit_rows;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* out = target.row(place.y + y) + static_cast<std::ptrdiff_t>(place.x + x0) * bytes;
    // The taps whose filtered rows have light; without any the row is black.
    lit_taps.clear();
    lit_rows.clear();
    const BeamTap* taps = rows_.taps(y);
    for (int k = 0; k < rows_.tap_count(y); ++k) {
      if (const std::int16_t* light = filtered_row(taps[k].row, x0, x1)) {
        lit_taps.emplace_back(taps[k]);
        lit_rows.push_back(light);
      }
    }
    if (lit_taps.empty()) {
      write_black(x1 - x0, target.format, out);
      continue;
    }
    // Linear light in the beam's units, then shadow mask and clipped to white: every value from
    // white up encodes as 255. No tap gives negative light (dark >= 0, dark + bright_extra >= 0,
    // E^2 <= E). One or two taps (most rows) in one pass.
    std::uint16_t* linear = linear_.data();
    const auto finish = [&](auto light_of) {
      if (mask_) {
        const std::int16_t* mask = mask_row_.data();
        for (std::size_t i = 0; i < samples; ++i) {
          const std::int32_t masked = (((light_of(i) + kHalf) >> 13) * mask[i] + kHalf) >> 13;
          linear[i] = static_cast<std::uint16_t>(std::min(masked, std::int32_t{kLinearWhite}));
        }
      } else {
        for (std::size_t i = 0; i < samples; ++i) {
          linear[i] = static_cast<std::uint16_t>(std::min((light_of(i) + kHalf) >> 13, std::int32_t{kLinearWhite}));
        }
      }
    };
    if (lit_taps.size() == 1) {
      const TapLight a = lit_taps[0];
      const std::int16_t* la = lit_rows[0];
      finish([&](std::size_t i) { return a(la[i]); });
    } else if (lit_taps.size() == 2) {
      const TapLight a = lit_taps[0], b = lit_taps[1];
      const std::int16_t *la = lit_rows[0], *lb = lit_rows[1];
      finish([&](std::size_t i) { return a(la[i]) + b(lb[i]); });
    } else {
      std::int32_t* sums = sums_.data();
      for (std::size_t k = 0; k < lit_taps.size(); ++k) {
        const TapLight tap = lit_taps[k];
        const std::int16_t* light = lit_rows[k];
        if (k == 0) {
          for (std::size_t i = 0; i < samples; ++i) sums[i] = tap(light[i]);
        } else {
          for (std::size_t i = 0; i < samples; ++i) sums[i] += tap(light[i]);
        }
      }
      finish([&](std::size_t i) { return sums[i]; });
    }
    write_row(linear, x1 - x0, target.format, out);
  }
}

void CrtLook::write_black(int count, const PixelFormat& format, std::uint8_t* out) {
  if (format.layout != PixelLayout::packed32) {  // rgb24
    std::memset(out, 0, 3 * static_cast<std::size_t>(count));
    return;
  }
  for (int x = 0; x < count; ++x, out += 4) std::memcpy(out, &format.fill, 4);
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
