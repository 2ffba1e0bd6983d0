// The registry of the looks: each look's name, needs and maker, written once.
#include "pipeline/looks.h"

#include "pipeline/crt_look.h"
#include "pipeline/nearest_look.h"

namespace outro {

const std::array<LookEntry, 2> kLooks = {{
    {"sharp", Look::sharp, false, nullptr,
     [](MonitorKind) -> std::unique_ptr<PictureLook> { return std::make_unique<NearestLook>(); }},
    {"crt", Look::crt, true, nullptr,
     [](MonitorKind monitor) -> std::unique_ptr<PictureLook> { return std::make_unique<CrtLook>(monitor); }},
}};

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
