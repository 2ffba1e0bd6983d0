// One refresh of the emulated monitor as a front end receives it: what to show, ready to convert.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/palettes.h"
#include "platform/text_state.h"
#include "platform/tick_clock.h"
#include "platform/vga.h"
#include "platform/video_decoding.h"

namespace outro {

// Made by the Monitor at each refresh; a front end reads it during present() and keeps no
// reference to it.
class FinishedFrame {
 public:
  BiosMode mode() const { return mode_; }
  // Emulated time of the refresh.
  Nanos at() const { return at_; }
  // The blink phases at that refresh.
  BlinkPhase phase() const { return text_.phase; }
  // Whether the picture differs from the previous frame's; the first frame always differs.
  bool changed() const { return changed_; }

  // The colours the picture indexes: 16, or 256 in mode 13h.
  const std::vector<Rgb8>& palette() const { return picture_.palette; }
  // The picture at native size (720x400 text, 640x480, 320x200) with its palette; a text screen
  // is drawn at the first call after it changed, only the cells whose dots changed.
  const IndexedFrame& picture() const;
  // Counts the pictures made: one more for each picture() that differs from the one before.
  std::uint64_t picture_version() const;
  // The rows of picture() that may differ from the picture of the version before: all of them in
  // the graphics modes and after a change of mode.
  RowSpan changed_rows() const;

  // Text mode only: the 80x25 cells (colours are palette() indices), the cursor and its shape.
  const Vga::TextMemory& cells() const { return text_.cells; }
  CursorPosition cursor() const { return text_.cursor; }
  CursorShape cursor_shape() const { return text_.cursor_shape; }
  // All of it, with the blink phases.
  const TextState& text() const { return text_; }

 private:
  friend class Monitor;

  BiosMode mode_ = BiosMode::text80x25;
  Nanos at_{0};
  bool changed_ = true;
  std::array<Rgb6, 256> colours_{};  // the entries in use, as the DAC holds them
  ColourStage stage_ = nullptr;      // the front end's colour stage the palette went through
  TextState text_;                   // the blink phases in every mode, the rest in text mode
  bool blinking_cells_ = false;      // some cell has the blink attribute
  mutable IndexedFrame picture_;     // graphics modes: a copy of the visible video memory
  mutable bool picture_stale_ = false;
  // Text mode: what picture_ shows (valid_ false: nothing of it), and the rows the last drawing changed.
  struct Drawn {
    bool valid = false;
    TextState text;
    RowSpan rows;
  };
  mutable Drawn drawn_;
  mutable std::uint64_t version_ = 0;
  void draw_text() const;
};

}  // namespace outro
