// The looks' makers and the look-ups of the registry.
#include "pipeline/looks.h"

#include "pipeline/crt_look.h"
#include "pipeline/nearest_look.h"

namespace outro {

std::unique_ptr<PictureLook> make_sharp_look(MonitorKind) { return std::make_unique<NearestLook>(); }

std::unique_ptr<PictureLook> make_crt_look(MonitorKind monitor) { return std::make_unique<CrtLook>(monitor); }

const LookEntry& look_entry(Look look) {
  for (const LookEntry& entry : kLooks)
    if (entry.value == look) return entry;
  return kLooks.front();
}

Look next_look(Look look) {
  for (std::size_t i = 0; i < kLooks.size(); ++i)
    if (kLooks[i].value == look) return kLooks[(i + 1) % kLooks.size()].value;
  return kLooks.front().value;
}

std::unique_ptr<PictureLook> make_look(Look look, MonitorKind monitor) { return look_entry(look).make(monitor); }

}  // namespace outro
