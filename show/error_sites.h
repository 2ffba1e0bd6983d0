// The fixed program position of every operation of the show that can fail, in script order; the
// error report prints it after " at pgm-ctr:", so that it tells where the failure happened.
#pragma once

#include <algorithm>
#include <array>

#include "services/run_time_error.h"

namespace outro::sites {

inline constexpr ErrorSite seed_generator{1310};

// load_credits. A stored report may quote these four: their numbers stay.
inline constexpr ErrorSite credits_open{1342};
inline constexpr ErrorSite credits_read{1398};
inline constexpr ErrorSite credits_store{1421};
inline constexpr ErrorSite credits_grow{1467};
inline constexpr ErrorSite credits_no_data{1405};
inline constexpr ErrorSite credits_grow_empty_entries{1493};

// scene_detuning.
inline constexpr ErrorSite detuning_bar_locate{1512};
inline constexpr ErrorSite detuning_bar_character{1520};
inline constexpr ErrorSite detuning_flash_column{1536};
inline constexpr ErrorSite detuning_flash_locate{1544};
inline constexpr ErrorSite detuning_flash_character{1552};
inline constexpr ErrorSite detuning_flash_pause{1560};
inline constexpr ErrorSite detuning_restore_locate{1568};
inline constexpr ErrorSite detuning_restore_character{1576};

// scene_spiral. The mode switch keeps the number it has always had: error 5 there is the one
// failure an adapter can cause.
inline constexpr ErrorSite spiral_mode{4249};
inline constexpr ErrorSite spiral_pause{1610};
inline constexpr ErrorSite spiral_loop{1618};
inline constexpr ErrorSite spiral_dx{1626};
inline constexpr ErrorSite spiral_dy{1634};
inline constexpr ErrorSite spiral_line{1642};

// scene_credits.
inline constexpr ErrorSite credits_heading_locate{1710};
inline constexpr ErrorSite credits_heading_pause{1718};
inline constexpr ErrorSite credits_entries_locate{1726};
inline constexpr ErrorSite credits_entry_pause{1734};
inline constexpr ErrorSite credits_end_pause{1742};

// scene_globes and draw_globe.
inline constexpr ErrorSite globe_angle_loop{1810};
inline constexpr ErrorSite globe_point_x{1818};
inline constexpr ErrorSite globe_point_y{1826};
inline constexpr ErrorSite globe_right_loop{1834};
inline constexpr ErrorSite globe_left_loop{1842};
inline constexpr ErrorSite globe_upper_loop{1850};
inline constexpr ErrorSite globe_lower_loop{1858};
inline constexpr ErrorSite globe_pause{1866};

// scene_power_off.
inline constexpr ErrorSite white_pause{1910};
inline constexpr ErrorSite collapse_left_end{1918};
inline constexpr ErrorSite collapse_left_start{1926};
inline constexpr ErrorSite collapse_right_end{1934};
inline constexpr ErrorSite collapse_right_start{1942};
inline constexpr ErrorSite collapse_pause{1950};
inline constexpr ErrorSite collapse_left_edge{1958};
inline constexpr ErrorSite collapse_right_edge{1966};
inline constexpr ErrorSite collapse_width{1974};
inline constexpr ErrorSite fade_pause{1982};
inline constexpr ErrorSite power_off_text_mode{1990};

namespace detail {
inline constexpr std::array kEverySite = {
    seed_generator, credits_open, credits_read, credits_store, credits_grow, credits_no_data,
    credits_grow_empty_entries, detuning_bar_locate, detuning_bar_character, detuning_flash_column,
    detuning_flash_locate, detuning_flash_character, detuning_flash_pause, detuning_restore_locate,
    detuning_restore_character, spiral_mode, spiral_pause, spiral_loop, spiral_dx, spiral_dy, spiral_line,
    credits_heading_locate, credits_heading_pause, credits_entries_locate, credits_entry_pause,
    credits_end_pause, globe_angle_loop, globe_point_x, globe_point_y, globe_right_loop, globe_left_loop,
    globe_upper_loop, globe_lower_loop, globe_pause, white_pause, collapse_left_end, collapse_left_start,
    collapse_right_end, collapse_right_start, collapse_pause, collapse_left_edge, collapse_right_edge,
    collapse_width, fade_pause, power_off_text_mode,
};
constexpr bool distinct_and_not_zero() {
  auto sorted = kEverySite;
  std::sort(sorted.begin(), sorted.end());
  return sorted[0] != ErrorSite{0} && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}
}  // namespace detail
// 0 would drop " at pgm-ctr:" from the report, and a shared number would not tell where.
static_assert(detail::distinct_and_not_zero());

}  // namespace outro::sites
