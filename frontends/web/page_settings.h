// The page's settings, from its URL: ?ticks=N, ?speed=R|max and ?loop=1 as OUTRO_START_TICKS, OUTRO_SPEED
// and OUTRO_LOOP do natively.
#pragma once

#include <cstdint>
#include <optional>

#include "host/host_result.h"
#include "platform/machine.h"

namespace outro {

struct PageSettings {
  std::optional<std::uint32_t> start_ticks;  // none: from the time of day at each play
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  bool snapshots = false;  // ?snapshots=1 lists every snapshot moment in the page
  bool loop = false;       // ?loop=1 plays the show again after a pause, as OUTRO_LOOP=1 does
  bool crt = false;        // ?crt=1: the monitor look (page_look.h; the page's button switches it)
};

HostResult<PageSettings> read_page_settings();

}  // namespace outro
