// The keyboard interrupt's rule for Ctrl+Break and the BIOS key buffer.
#include "platform/keyboard.h"

namespace outro {

void Keyboard::key_pressed(const KeyPress& key) {
  if (key.scan_code == kScanScrollLockBreak && key.ctrl && !key.shift && !key.alt) {
    request_break();
    return;
  }
  if (count_ < kBufferKeys) ++count_;
}

}  // namespace outro
