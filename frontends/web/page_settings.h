// The page's settings, from its URL: ?ticks=N, ?speed=R|max, ?loop=1, ?look=sharp|crt (or ?crt=1),
// ?monitor=colour|mono and ?scale=fit|integer|nearest as OUTRO_START_TICKS, OUTRO_SPEED, OUTRO_LOOP,
// OUTRO_LOOK, OUTRO_MONITOR and OUTRO_SCALE do natively.
#pragma once

#include <cstdint>
#include <optional>

#include "host/host_result.h"
#include "pipeline/looks.h"
#include "pipeline/scale_rule.h"
#include "platform/machine.h"

namespace outro {

struct PageSettings {
  std::optional<std::uint32_t> start_ticks;  // none: from the time of day at each play
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  bool snapshots = false;  // ?snapshots=1 lists every snapshot moment in the page
  bool loop = false;       // ?loop=1 plays the show again after a pause, as OUTRO_LOOP=1 does
  // ?look=sharp|crt, or ?crt=1 for crt: the look at the start (pipeline/looks.h; the page's button
  // switches it).
  Look look = Look::sharp;
  // ?monitor=mono: a mono monitor, for which the BIOS sums every palette to grey.
  MonitorKind monitor = MonitorKind::colour;
  ScaleRule scale = ScaleRule::fit;  // ?scale=: how the sharp picture fills the canvas, as OUTRO_SCALE
};

HostResult<PageSettings> read_page_settings();

}  // namespace outro
