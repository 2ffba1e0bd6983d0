// The fixed program position of every operation of the show that can fail, in script order; the
// error report prints it after " at pgm-ctr:", so that it tells where the failure happened. Written
// once, in the table below: each site's name, its number and whether its failure concerns the
// credits file (the standard-error line then names the file).
#pragma once

#include <algorithm>
#include <array>

#include "services/run_time_error.h"

#define OUTRO_ERROR_SITES(X)                                                                       \
  X(seed_generator, 1310, show)                                                                    \
  /* load_credits. A stored report may quote these four: their numbers stay. */                    \
  X(credits_open, 1342, credits_file)                                                              \
  X(credits_read, 1398, credits_file)                                                              \
  X(credits_store, 1421, credits_file)                                                             \
  X(credits_grow, 1467, credits_file)                                                              \
  X(credits_no_data, 1405, credits_file)                                                           \
  X(credits_grow_empty_entries, 1493, credits_file)                                                \
  /* scene_detuning. */                                                                            \
  X(detuning_bar_locate, 1512, show)                                                               \
  X(detuning_bar_character, 1520, show)                                                            \
  X(detuning_flash_column, 1536, show)                                                             \
  X(detuning_flash_locate, 1544, show)                                                             \
  X(detuning_flash_character, 1552, show)                                                          \
  X(detuning_flash_pause, 1560, show)                                                              \
  X(detuning_restore_locate, 1568, show)                                                           \
  X(detuning_restore_character, 1576, show)                                                        \
  /* scene_spiral. The mode switch keeps the number it has always had: error 5 there is the one */ \
  /* failure an adapter can cause. */                                                              \
  X(spiral_mode, 4249, show)                                                                       \
  X(spiral_pause, 1610, show)                                                                      \
  X(spiral_loop, 1618, show)                                                                       \
  X(spiral_dx, 1626, show)                                                                         \
  X(spiral_dy, 1634, show)                                                                         \
  X(spiral_line, 1642, show)                                                                       \
  /* scene_credits. */                                                                             \
  X(credits_heading_locate, 1710, show)                                                            \
  X(credits_heading_pause, 1718, show)                                                             \
  X(credits_entries_locate, 1726, show)                                                            \
  X(credits_entry_pause, 1734, show)                                                               \
  X(credits_end_pause, 1742, show)                                                                 \
  /* scene_globes and draw_globe. */                                                               \
  X(globe_angle_loop, 1810, show)                                                                  \
  X(globe_point_x, 1818, show)                                                                     \
  X(globe_point_y, 1826, show)                                                                     \
  X(globe_right_loop, 1834, show)                                                                  \
  X(globe_left_loop, 1842, show)                                                                   \
  X(globe_upper_loop, 1850, show)                                                                  \
  X(globe_lower_loop, 1858, show)                                                                  \
  X(globe_pause, 1866, show)                                                                       \
  /* scene_power_off. */                                                                           \
  X(white_pause, 1910, show)                                                                       \
  X(collapse_left_end, 1918, show)                                                                 \
  X(collapse_left_start, 1926, show)                                                               \
  X(collapse_right_end, 1934, show)                                                                \
  X(collapse_right_start, 1942, show)                                                              \
  X(collapse_pause, 1950, show)                                                                    \
  X(collapse_left_edge, 1958, show)                                                                \
  X(collapse_right_edge, 1966, show)                                                               \
  X(collapse_width, 1974, show)                                                                    \
  X(fade_pause, 1982, show)                                                                        \
  X(power_off_text_mode, 1990, show)

namespace outro::sites {

#define OUTRO_ERROR_SITE(name, number, concerns) inline constexpr ErrorSite name{number};
OUTRO_ERROR_SITES(OUTRO_ERROR_SITE)
#undef OUTRO_ERROR_SITE

// What a failure at a site concerns.
enum class Concerns { show, credits_file };

struct SiteRow {
  ErrorSite site;
  Concerns concerns;
};

// Every site, in script order.
inline constexpr std::array kEverySite = {
#define OUTRO_ERROR_SITE_ROW(name, number, concerns) SiteRow{name, Concerns::concerns},
    OUTRO_ERROR_SITES(OUTRO_ERROR_SITE_ROW)
#undef OUTRO_ERROR_SITE_ROW
};

// Whether a failure at `site` concerns the credits file.
constexpr bool concerns_credits_file(ErrorSite site) {
  for (const SiteRow& row : kEverySite)
    if (row.site == site) return row.concerns == Concerns::credits_file;
  return false;
}

namespace detail {
constexpr bool distinct_and_not_zero() {
  std::array<ErrorSite, kEverySite.size()> sorted{};
  std::transform(kEverySite.begin(), kEverySite.end(), sorted.begin(), [](const SiteRow& row) { return row.site; });
  std::sort(sorted.begin(), sorted.end());
  return sorted[0] != ErrorSite{0} && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}
}  // namespace detail
// 0 would drop " at pgm-ctr:" from the report, and a shared number would not tell where.
static_assert(detail::distinct_and_not_zero());

}  // namespace outro::sites
