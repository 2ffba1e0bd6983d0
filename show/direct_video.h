// The scenes' one way past the display services: mode sets and stores on the adapter itself.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace outro {

// The globes and power-off scenes drive the VGA directly, as the show does: they set modes on the
// hardware without telling the display services, and store pixels into the mode-13h window.
class DirectVideo {
 public:
  explicit DirectVideo(Machine& machine) : machine_(machine) {}

  // BIOS set mode on the adapter alone; the display services keep the mode they set last.
  void set_mode(BiosMode mode) { machine_.vga().set_mode(mode); }
  // Stores `value` at `offset` (0..65535) of the mode-13h window.
  void store_linear(int offset, std::uint8_t value) { machine_.vga().linear()[offset] = value; }
  // Bills the drawing time of one pixel store, whether it was made or dropped.
  void bill_store() { machine_.bill_stores(1); }

 private:
  Machine& machine_;
};

}  // namespace outro
