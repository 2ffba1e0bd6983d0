// The looks' makers and the look-ups of the registry.
#include "pipeline/looks.h"

#include "pipeline/crt_look.h"

namespace outro {

std::unique_ptr<PictureLook> make_sharp_look(const LookChoice& choice) { return sharp_look(choice.scale); }

std::unique_ptr<PictureLook> make_crt_look(const LookChoice& choice) {
  return std::make_unique<CrtLook>(choice.monitor);
}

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

std::unique_ptr<PictureLook> make_look(const LookChoice& choice) { return look_entry(choice.look).make(choice); }

bool native_picture_scales(const LookChoice& choice, int width, int height, PixelRect place) {
  return !look_entry(choice.look).draws_output && native_size_scales(choice.scale, width, height, place);
}

}  // namespace outro
