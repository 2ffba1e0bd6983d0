// Scripted key presses of the virtual front end.
#include "offscreen/virtual_front_end.h"

namespace outro {

void VirtualFrontEnd::poll_keys(Keyboard& keyboard) {
  while (next_key_ < keys_.size() && keys_[next_key_].first <= now_) keyboard.key_pressed(keys_[next_key_++].second);
}

}  // namespace outro
