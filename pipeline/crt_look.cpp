// The monitor look's frame: afterglow on the native picture's light, then each output row as the
// beam taps of its scanlines, each tap a native row spread across the output columns.
#include "pipeline/crt_look.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>

namespace outro {

namespace {

// The mask's factors in units of 1/8192 for even and odd columns, R, G, B: magenta, then green.
constexpr int kMaskHigh = static_cast<int>((1 + kMaskStrength) * BeamRows::kOne + 0.5);
constexpr int kMaskLow = static_cast<int>((1 - kMaskStrength) * BeamRows::kOne + 0.5);
constexpr int kMask[2][3] = {{kMaskHigh, kMaskLow, kMaskHigh}, {kMaskLow, kMaskHigh, kMaskLow}};
constexpr int kHalf = BeamRows::kOne / 2;

// Bits first..last (at most 63) set.
std::uint64_t chunks_between(int first, int last) {
  const std::uint64_t from_first = ~std::uint64_t{0} << first;
  return last >= 63 ? from_first : from_first & ~(~std::uint64_t{0} << (last + 1));
}

// The first run of set bits of `bits` from bit `from` on: its first bit, 64 when there is none, and
// in `end` the bit after it.
int next_run(std::uint64_t bits, int from, int& end) {
  if (from >= 64) return 64;
  const std::uint64_t rest = bits >> from << from;
  if (rest == 0) return 64;
  const int first = std::countr_zero(rest);
  end = first + std::countr_one(rest >> first);
  return first;
}

// The picture's changes are found chunk by chunk of kComparedColumns native columns, then pixel by
// pixel.
constexpr int kComparedColumns = 16;

// The smallest rectangle holding both.
PixelRect united(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.width, b.x + b.width) - x0, std::max(a.y + a.height, b.y + b.height) - y0};
}

// Whether `count` pixels (at most a compared chunk's) are the same: 48 bytes at a time with SSE2.
bool same_pixels(const Rgb8* a, const Rgb8* b, int count) {
#if defined(__SSE2__)
  static_assert(sizeof(Rgb8) * kComparedColumns == 48);
  if (count == kComparedColumns) {
    const auto equal = [&](int at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a) + at),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b) + at));
    };
    return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(equal(0), equal(1)), equal(2))) == 0xFFFF;
  }
#endif
  return std::memcmp(a, b, sizeof(Rgb8) * static_cast<std::size_t>(count)) == 0;
}

// Whether any of the light [from, to) is above 0: eight values at a time with SSE2.
bool any_light(const std::uint16_t* from, const std::uint16_t* to) {
  std::uint16_t lit = 0;
#if defined(__SSE2__)
  __m128i lit8 = _mm_setzero_si128();
  for (; to - from >= 8; from += 8) lit8 = _mm_or_si128(lit8, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(lit8, _mm_setzero_si128())) != 0xFFFF) return true;
#endif
  for (; from < to; ++from) lit |= *from;
  return lit != 0;
}

}  // namespace

CrtLook::CrtLook(MonitorKind monitor)
    : phosphors_(monitor == MonitorKind::colour ? kColourPhosphors : kWhitePhosphor),
      shadow_mask_(monitor == MonitorKind::colour) {}

PixelRect CrtLook::take_picture(std::span<const Rgb8> rgb, int width, int height, int scanlines, Nanos at) {
  const PixelRect all{0, 0, width, height};
  return take_picture(rgb, width, height, scanlines, at, {&all, 1});
}

PixelRect CrtLook::take_picture(std::span<const Rgb8> rgb, int width, int height, int scanlines, Nanos at,
                                std::span<const PixelRect> compared) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (!taken_ || width != width_ || height != height_ || scanlines != scanlines_ || at < at_ - kAfterglowEnd) {
    width_ = width;
    height_ = height;
    scanlines_ = scanlines;
    picture_.assign(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(pixels));
    light_now_.resize(3 * pixels);
    decode(rgb, 0, pixels);
    glow_ = light_now_;
    fading_ = {};
    at_ = at;
    taken_ = true;
    std::fill(stale_.begin(), stale_.end(), ~std::uint64_t{0});
    std::fill(output_stale_.begin(), output_stale_.end(), ~std::uint64_t{0});
    return {0, 0, width, height};
  }
  // A frame a little before the last one (a face's own later redraw) is the same moment. Once every
  // phosphor's afterglow has ended (from about 9 ms on), the light is the picture's: no fading step.
  const std::array<std::uint32_t, 3> factors = afterglow_factors(phosphors_, at - at_);
  const bool time_passed = at > at_;
  const bool ended = time_passed && factors == std::array<std::uint32_t, 3>{};
  at_ = std::max(at, at_);
  // The picture's changes, chunk by chunk of each row of each rectangle compared.
  PixelRect changed;
  for (const PixelRect& within : compared) {
    const int from_x = std::max(within.x, 0), to_x = std::min(within.x + within.width, width);
    for (int y = std::max(within.y, 0); y < std::min(within.y + within.height, height) && from_x < to_x; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      const Rgb8* now = rgb.data() + row;
      Rgb8* held = picture_.data() + row;
      int row_x0 = to_x, row_x1 = from_x;
      for (int chunk = from_x - from_x % kComparedColumns; chunk < to_x; chunk += kComparedColumns) {
        int x0 = std::max(chunk, from_x), x1 = std::min(chunk + kComparedColumns, to_x);
        if (same_pixels(now + x0, held + x0, x1 - x0)) continue;
        // From the chunk's first change to its last: held, its light, and where the afterglow has
        // ended the glow too.
        while (now[x0] == held[x0]) ++x0;
        while (now[x1 - 1] == held[x1 - 1]) --x1;
        std::copy(now + x0, now + x1, held + x0);
        decode(rgb, row + x0, row + x1);
        if (ended) copy_light(y, x0, x1);
        row_x0 = std::min(row_x0, x0);
        row_x1 = std::max(row_x1, x1);
      }
      if (row_x0 < row_x1) changed = united(changed, {row_x0, y, row_x1 - row_x0, 1});
    }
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
    mark_stale(y, update.x, update.x + update.width);
    const std::size_t at_row = 3 * (static_cast<std::size_t>(y) * width + update.x);
    if (fade_afterglow(glow_.data() + at_row, light_now_.data() + at_row, static_cast<std::size_t>(update.width),
                       factors)) {
      still_fading = united(still_fading, {update.x, y, update.width, 1});
    }
  }
  fading_ = time_passed ? still_fading : united(still_fading, fading_);
  return update;
}

void CrtLook::decode(std::span<const Rgb8> rgb, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    light_now_[3 * i] = light_.linear(rgb[i].r);
    light_now_[3 * i + 1] = light_.linear(rgb[i].g);
    light_now_[3 * i + 2] = light_.linear(rgb[i].b);
  }
}

void CrtLook::copy_light(int y, int x0, int x1) {
  const std::size_t from = 3 * (static_cast<std::size_t>(y) * width_ + x0), to = from + 3 * (x1 - x0);
  std::copy(light_now_.begin() + from, light_now_.begin() + to, glow_.begin() + from);
  mark_stale(y, x0, x1);
}

void CrtLook::mark_stale(int y, int x0, int x1) {
  // The output columns that read this light, in the filtered row and the look's picture, while the
  // tables are this picture's (else they are built again, and all of it is worked out again).
  if (built_for_width_ != width_ || built_for_height_ != height_ || built_for_scanlines_ != scanlines_) return;
  const int first = readers_first_[static_cast<std::size_t>(x0)], end = readers_end_[static_cast<std::size_t>(x1 - 1)];
  if (first >= end) return;
  const std::uint64_t chunks = chunks_between(first / chunk_, (end - 1) / chunk_);
  stale_[static_cast<std::size_t>(y)] |= chunks;
  for (int row = first_reading_row_[static_cast<std::size_t>(y)]; row <= last_reading_row_[static_cast<std::size_t>(y)];
       ++row) {
    output_stale_[static_cast<std::size_t>(row)] |= chunks;
  }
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
#if defined(__SSE2__)
  sample_first_.clear();
  sample_weights_.clear();
  if (columns_.taps() == 2) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) sample_first_.push_back(3 * columns_.first(x) + c);
    }
    for (int t = 0; t < 2; ++t) {
      for (int x = 0; x < width; ++x) {
        sample_weights_.insert(sample_weights_.end(), 3, static_cast<std::uint16_t>(columns_.weights(x)[t]));
      }
    }
  }
#endif
  // The filtered rows, all to be filtered again; the output columns that read each native column
  // (none: the next read column's first reader, the last read one's end), non-decreasing.
  filtered_.assign(static_cast<std::size_t>(height_) * width * 3, 0);
  chunk_ = std::max(16, (width + 63) / 64);
  stale_.assign(static_cast<std::size_t>(height_), ~std::uint64_t{0});
  row_lit_.assign(static_cast<std::size_t>(height_), false);
  readers_first_.assign(static_cast<std::size_t>(width_), width);
  readers_end_.assign(static_cast<std::size_t>(width_), 0);
  for (int x = 0; x < width; ++x) {
    for (int t = 0; t < columns_.taps(); ++t) {
      const std::size_t j = static_cast<std::size_t>(columns_.first(x) + t);
      readers_first_[j] = std::min(readers_first_[j], x);
      readers_end_[j] = std::max(readers_end_[j], x + 1);
    }
  }
  for (int j = width_ - 2; j >= 0; --j) readers_first_[j] = std::min(readers_first_[j], readers_first_[j + 1]);
  for (int j = 1; j < width_; ++j) readers_end_[j] = std::max(readers_end_[j], readers_end_[j - 1]);
  // The output rows that read each native row (none: first above last), and the look's picture,
  // all of it to be worked out again.
  first_reading_row_.assign(static_cast<std::size_t>(height_), height);
  last_reading_row_.assign(static_cast<std::size_t>(height_), -1);
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < rows_.tap_count(y); ++k) {
      const std::size_t row = static_cast<std::size_t>(rows_.taps(y)[k].row);
      first_reading_row_[row] = std::min(first_reading_row_[row], y);
      last_reading_row_[row] = std::max(last_reading_row_[row], y);
    }
  }
  output_stale_.assign(static_cast<std::size_t>(height), ~std::uint64_t{0});
  // Room for a row's work, and the shadow mask's factor for each sample by its column's parity.
  sums_.resize(3 * static_cast<std::size_t>(width));
  linear_.resize(3 * static_cast<std::size_t>(width));
  lit_taps_.resize(static_cast<std::size_t>(rows_.most_taps()));
  lit_rows_.resize(static_cast<std::size_t>(rows_.most_taps()));
  mask_row_.clear();
  if (mask_) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) mask_row_.push_back(static_cast<std::int16_t>(kMask[x & 1][c]));
    }
  }

  // The reach: how far the output pixels a native row or column lights lie past those it covers
  // (the outputs of its span scaled to the place, as the pipeline maps changed regions).
  reach_px_ = 0;
  std::vector<int> first_lit(std::max(width_, height_), -1), last_lit(std::max(width_, height_), -1);
  auto widen = [&](int native, int output) {
    if (first_lit[native] < 0) first_lit[native] = output;
    last_lit[native] = output;
  };
  auto reach_over = [&](int outputs, int natives) {
    for (int n = 0; n < natives; ++n) {
      if (first_lit[n] < 0) continue;
      const int begin = static_cast<int>(static_cast<long long>(n) * outputs / natives);
      const int end = static_cast<int>((static_cast<long long>(n + 1) * outputs + natives - 1) / natives);
      reach_px_ = std::max({reach_px_, begin - first_lit[n], last_lit[n] + 1 - end});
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
  take_picture(source.rgb, source.indexed.width, source.indexed.height, source.scanlines, source.at, regions);
  if (!faded.empty()) regions.push_back(faded);
  prepare_output(place.width, place.height);
}

int CrtLook::reach_px(const LookSource&, PixelRect) const { return reach_px_; }

void CrtLook::draw(const LookSource&, PixelRect place, PixelRect region, const OutputImage& target) {
  draw_changes(place, region, target);
}

void CrtLook::forget_target() { std::fill(output_stale_.begin(), output_stale_.end(), ~std::uint64_t{0}); }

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
  if (!any_light(source + 3 * columns_.first(x0), source + 3 * (columns_.first(x1 - 1) + taps))) {
    std::fill(light, light + 3 * static_cast<std::size_t>(x1 - x0), std::int16_t{0});
    return false;
  }
  constexpr std::int32_t kRound = ColumnTaps::kOne / 2;
  std::int16_t* e = light;
  if (taps == 2) {
    int x = x0;
#if defined(__SSE2__)
    // Eight samples at a time: both taps' light gathered, times their weights (16 bits unsigned,
    // the products exact in 32 bits), rounded: the same integers as the loop below.
    const std::size_t samples = 3 * static_cast<std::size_t>(x1 - x0);
    const std::int32_t* first = sample_first_.data() + 3 * static_cast<std::size_t>(x0);
    const std::uint16_t* weights = sample_weights_.data() + 3 * static_cast<std::size_t>(x0);
    const std::size_t second_weights = 3 * static_cast<std::size_t>(output_width_);
    const __m128i round = _mm_set1_epi32(kRound);
    std::size_t i = 0;
    for (; i + 8 <= samples; i += 8) {
      const std::int32_t* f = first + i;
      const auto gather = [&](int offset) {
        return _mm_setr_epi16(
            static_cast<std::int16_t>(source[f[0] + offset]), static_cast<std::int16_t>(source[f[1] + offset]),
            static_cast<std::int16_t>(source[f[2] + offset]), static_cast<std::int16_t>(source[f[3] + offset]),
            static_cast<std::int16_t>(source[f[4] + offset]), static_cast<std::int16_t>(source[f[5] + offset]),
            static_cast<std::int16_t>(source[f[6] + offset]), static_cast<std::int16_t>(source[f[7] + offset]));
      };
      const __m128i a = gather(0), b = gather(3);
      const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
      const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + second_weights + i));
      const __m128i a_low = _mm_mullo_epi16(a, wa), a_high = _mm_mulhi_epu16(a, wa);
      const __m128i b_low = _mm_mullo_epi16(b, wb), b_high = _mm_mulhi_epu16(b, wb);
      const __m128i low =
          _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(a_low, a_high), _mm_unpacklo_epi16(b_low, b_high)), round);
      const __m128i high =
          _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(a_low, a_high), _mm_unpackhi_epi16(b_low, b_high)), round);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(e + i),
                       _mm_packs_epi32(_mm_srai_epi32(low, 15), _mm_srai_epi32(high, 15)));
    }
    // The rest from the next whole pixel (a pixel started above is worked out again, alike).
    x += static_cast<int>(i / 3);
    e += 3 * (i / 3);
#endif
    const std::int32_t* pair = column_pairs_.data() + 3 * static_cast<std::size_t>(x);
    for (; x < x1; ++x, e += 3, pair += 3) {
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

const std::int16_t* CrtLook::filtered_row(int native_row) {
  const std::size_t y = static_cast<std::size_t>(native_row);
  std::int16_t* row = filtered_.data() + y * static_cast<std::size_t>(output_width_) * 3;
  if (std::uint64_t& stale = stale_[y]; stale != 0) {
    // Each run of stale chunks filtered again.
    bool span_lit = false;
    for (int chunk = 0, end = 0; (chunk = next_run(stale, chunk, end)) < 64; chunk = end) {
      const int x0 = chunk * chunk_, x1 = std::min(end * chunk_, output_width_);
      if (x0 < x1 && filter_row(native_row, x0, x1, row + 3 * static_cast<std::size_t>(x0))) span_lit = true;
    }
    stale = 0;
    // Lit where a filtered span has light; else dark unless it was lit and light is left elsewhere.
    if (span_lit) {
      row_lit_[y] = true;
    } else if (row_lit_[y]) {
      const std::uint16_t* glow = glow_.data() + 3 * y * static_cast<std::size_t>(width_);
      std::uint16_t any = 0;
      for (int i = 0; i < 3 * width_; ++i) any |= glow[i];
      row_lit_[y] = any != 0;
    }
  }
  return row_lit_[y] ? row : nullptr;
}

namespace {

// One tap's light for filtered light e: its weight for e, dark + bright_extra * e (in 16 bits: the
// high half of 2 * bright_extra * e), times e.
struct TapLight {
  TapLight() = default;
  explicit TapLight(const BeamTap& tap) : dark(tap.dark), extra2(static_cast<std::int16_t>(2 * tap.bright_extra)) {}
  std::int32_t operator()(std::int16_t e) const {
    return static_cast<std::int16_t>(dark + ((extra2 * e) >> 16)) * std::int32_t{e};
  }
  std::int16_t dark = 0, extra2 = 0;
};

// The light of one or two taps (`count`) over `samples` values of their rows from `from`, through
// the shadow mask's factors where `mask` is given, clipped to white: the same arithmetic as
// TapLight, eight values at a time where SSE2 is there (a saturating pack is the minimum with
// white, kLinearWhite being the largest 16-bit value and light never negative; before the mask,
// light from 65535 up clips with either factor, so it is taken to 16 bits unsigned there).
void light_of_taps(const BeamTap* beam_taps, const std::int16_t* const* rows, std::size_t from, std::size_t count,
                   const std::int16_t* mask, std::size_t samples, std::uint16_t* linear) {
  const TapLight taps[2] = {TapLight(beam_taps[0]), count == 2 ? TapLight(beam_taps[1]) : TapLight()};
  static_assert(kLinearWhite == INT16_MAX && (kMaskLow * 65535 + kHalf) >> 13 > kLinearWhite);
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i half = _mm_set1_epi32(kHalf), sign = _mm_set1_epi16(INT16_MIN);
  const auto tap_products = [&](std::size_t k, std::size_t at, __m128i& low, __m128i& high) {
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + from + at));
    const __m128i weight =
        _mm_add_epi16(_mm_set1_epi16(taps[k].dark), _mm_mulhi_epi16(_mm_set1_epi16(taps[k].extra2), e));
    const __m128i product_low = _mm_mullo_epi16(weight, e), product_high = _mm_mulhi_epi16(weight, e);
    low = _mm_add_epi32(low, _mm_unpacklo_epi16(product_low, product_high));
    high = _mm_add_epi32(high, _mm_unpackhi_epi16(product_low, product_high));
  };
  for (; i + 8 <= samples; i += 8) {
    __m128i low = half, high = half;
    tap_products(0, i, low, high);
    if (count == 2) tap_products(1, i, low, high);
    low = _mm_srai_epi32(low, 13);
    high = _mm_srai_epi32(high, 13);
    if (mask) {
      // Light to 16 bits unsigned (saturated), times the factor, rounded, back to 16 bits signed.
      const __m128i bias = _mm_set1_epi32(-INT16_MIN);
      const __m128i level = _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias)), sign);
      const __m128i factor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
      const __m128i product_low = _mm_mullo_epi16(level, factor), product_high = _mm_mulhi_epu16(level, factor);
      low = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(product_low, product_high), half), 13);
      high = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(product_low, product_high), half), 13);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(linear + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i < samples; ++i) {
    const std::int32_t sum = taps[0](rows[0][from + i]) + (count == 2 ? taps[1](rows[1][from + i]) : 0);
    std::int32_t level = (sum + kHalf) >> 13;
    if (mask) level = (level * mask[i] + kHalf) >> 13;
    linear[i] = static_cast<std::uint16_t>(std::min(level, std::int32_t{kLinearWhite}));
  }
}

}  // namespace

void CrtLook::draw_picture(PixelRect place, PixelRect region, const OutputImage& target) {
  forget_target();
  draw_changes(place, region, target);
}

void CrtLook::draw_changes(PixelRect place, PixelRect region, const OutputImage& target) {
  prepare_output(place.width, place.height);
  if (!(target.format == drawn_format_ && place == drawn_place_)) {
    drawn_format_ = target.format;
    drawn_place_ = place;
    std::fill(output_stale_.begin(), output_stale_.end(), ~std::uint64_t{0});
  }
  // The region from the place's corner.
  const int x0 = std::max(region.x - place.x, 0), x1 = std::min(region.x + region.width - place.x, place.width);
  const int y0 = std::max(region.y - place.y, 0), y1 = std::min(region.y + region.height - place.y, place.height);
  if (x1 <= x0 || y1 <= y0) return;
  const int bytes = target.format.bytes_per_pixel();
  const int first_chunk = x0 / chunk_, last_chunk = (x1 - 1) / chunk_;
  // The chunks wholly within the region: the two at its ends may be drawn in part only.
  const int whole_first = (x0 + chunk_ - 1) / chunk_, whole_last = x1 == output_width_ ? last_chunk : x1 / chunk_ - 1;
  const std::uint64_t drawn = whole_first <= whole_last ? chunks_between(whole_first, whole_last) : 0;
  for (int y = y0; y < y1; ++y) {
    std::uint64_t& stale = output_stale_[static_cast<std::size_t>(y)];
    const std::uint64_t wanted = stale & chunks_between(first_chunk, last_chunk);
    if (wanted == 0) continue;
    std::uint8_t* row = target.row(place.y + y) + static_cast<std::ptrdiff_t>(place.x) * bytes;
    const std::size_t lit = lit_taps(y);  // once for all the row's stale runs
    for (int chunk = 0, end = 0; (chunk = next_run(wanted, chunk, end)) < 64; chunk = end) {
      const int from = std::max(chunk * chunk_, x0), to = std::min(end * chunk_, x1);
      draw_span(lit, from, to, target.format, row + static_cast<std::ptrdiff_t>(from) * bytes);
    }
    stale &= ~drawn;
  }
}

std::size_t CrtLook::lit_taps(int y) {
  std::size_t lit = 0;
  const BeamTap* taps = rows_.taps(y);
  for (int k = 0; k < rows_.tap_count(y); ++k) {
    if (const std::int16_t* light = filtered_row(taps[k].row)) {
      lit_taps_[lit] = taps[k];
      lit_rows_[lit++] = light;
    }
  }
  return lit;
}

void CrtLook::draw_span(std::size_t lit, int x0, int x1, const PixelFormat& format, std::uint8_t* out) {
  const std::size_t samples = 3 * static_cast<std::size_t>(x1 - x0);
  if (lit == 0) {
    write_black(x1 - x0, format, out);
    return;
  }
  const BeamTap* lit_taps = lit_taps_.data();
  const std::int16_t* const* lit_rows = lit_rows_.data();
  const std::size_t from = 3 * static_cast<std::size_t>(x0);
  // Linear light in the beam's units, then shadow mask and clipped to white: every value from
  // white up encodes as 255. No tap gives negative light (dark >= 0, dark + bright_extra >= 0,
  // E^2 <= E). One or two taps (most rows) in one pass.
  std::uint16_t* linear = linear_.data();
  const std::int16_t* mask = mask_ ? mask_row_.data() + 3 * static_cast<std::size_t>(x0) : nullptr;
  if (lit <= 2) {
    light_of_taps(lit_taps, lit_rows, from, lit, mask, samples, linear);
  } else {
    std::int32_t* sums = sums_.data();
    std::fill(sums, sums + samples, 0);
    for (std::size_t k = 0; k < lit; ++k) {
      const TapLight tap(lit_taps[k]);
      for (std::size_t i = 0; i < samples; ++i) sums[i] += tap(lit_rows[k][from + i]);
    }
    for (std::size_t i = 0; i < samples; ++i) {
      std::int32_t level = (sums[i] + kHalf) >> 13;
      if (mask) level = (level * mask[i] + kHalf) >> 13;
      linear[i] = static_cast<std::uint16_t>(std::min(level, std::int32_t{kLinearWhite}));
    }
  }
  write_row(linear, x1 - x0, format, out);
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
  // One 32-bit store a pixel; the usual channel orders with shifts known to the compiler (and the
  // fill bits held apart from the format, which the stores might otherwise alias).
  const std::uint32_t fill = format.fill;
  const auto words = [&](auto red_shift, auto green_shift, auto blue_shift) {
    for (int x = 0; x < count; ++x, linear += 3, out += 4) {
      const std::uint32_t word = fill | std::uint32_t{encoding[linear[0]]} << red_shift |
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
