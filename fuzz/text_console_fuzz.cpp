// libFuzzer target: random sequences of console operations; the cursor stays in the grid and no store
// lands outside the video memory of the mode the services take to be in force.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "services/display.h"
#include "services/run_time_error.h"

namespace {

using namespace outro;
using fuzzing::check;
using fuzzing::fail;

constexpr ErrorSite kSite{};  // no position: errors here are not reported

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Console : fuzzing::VirtualMachine {
  explicit Console(bool supports_640x480) : VirtualMachine(supports_640x480), display(machine) {
    display.hide_cursor();
  }
  DisplayServices display;
};

int grid_rows(ScreenMode mode) { return mode == ScreenMode::vga640x480 ? kTextRows640x480 : kTextRows; }

// The cursor lies in the grid of the mode in force. While the hardware was last switched by the
// services, it shows their mode with the hardware cursor hidden and in step.
void check_cursor(const Console& console, bool hardware_in_step) {
  const DisplayServices& d = console.display;
  check(d.current_mode() == ScreenMode::text80x25 || d.current_mode() == ScreenMode::vga640x480,
        "current_mode is 0 or 12");
  check(d.rows() == grid_rows(d.current_mode()), "row count of the mode");
  check(d.cursor_row() >= 1 && d.cursor_row() <= d.rows(), "cursor row in the grid");
  check(d.cursor_column() >= 1 && d.cursor_column() <= kTextColumns, "cursor column in the grid");
  check(!d.wrap_pending() || (d.cursor_row() == d.rows() && d.cursor_column() == kTextColumns),
        "a pending wrap only at the bottom right");
  if (!hardware_in_step) return;
  const Vga& vga = console.machine.vga();
  check(vga.cursor() == CursorPosition{d.cursor_row() - 1, d.cursor_column() - 1}, "hardware cursor in step");
  check(!vga.cursor_shape().visible(), "hardware cursor stays hidden");
  check(vga.mode() == (d.current_mode() == ScreenMode::vga640x480 ? BiosMode::planar640x480 : BiosMode::text80x25),
        "hardware mode follows the services");
}

// Memory of the modes not in force keeps what the last mode set left there, and the memory of the
// mode in force holds only what the console can store: text in text_colour, glyph dots in colour 15.
// Returns what is wrong, or null. It only reads the arrays it is given, and it gives no feedback, so
// it is left out of address checks and coverage tracing (and never inlined into traced code).
__attribute__((noinline, no_sanitize("address", "coverage"))) const char* stray_store(const Vga& vga, bool text_mode) {
  bool text_ok = true;
  for (const TextCell& cell : vga.text()) {
    text_ok &= text_mode ? cell.attribute == 0x07 : cell == TextCell{' ', 0x07};
  }
  if (!text_ok) return text_mode ? "text cells in light grey" : "text memory untouched in 640x480";
  // Eight bytes at a time. In 640x480 every byte is 0 or 15: no high nibble, the four low bits alike.
  const std::uint8_t* const planar = vga.planar().data();
  const std::uint8_t* const linear = vga.linear().data();
  std::uint64_t stray_planar = 0, stray_linear = 0;
  for (std::size_t i = 0; i < sizeof(Vga::PlanarMemory); i += 8) {
    std::uint64_t w;
    __builtin_memcpy(&w, planar + i, sizeof w);
    stray_planar |= text_mode ? w : (w & 0xF0F0F0F0F0F0F0F0u) | ((w ^ (w >> 1)) & 0x0707070707070707u);
  }
  if (stray_planar != 0) return "640x480 memory holds only glyph dots of the mode in force";
  for (std::size_t i = 0; i < sizeof(Vga::LinearWindow); i += 8) {
    std::uint64_t w;
    __builtin_memcpy(&w, linear + i, sizeof w);
    stray_linear |= w;
  }
  return stray_linear != 0 ? "the 320x200 window untouched" : nullptr;
}

void check_video_memory(const Console& console) {
  if (const char* fault = stray_store(console.machine.vga(), console.display.current_mode() == ScreenMode::text80x25))
    fail(fault);
}

void fuzz_locate(Console& console, Input& in) {
  DisplayServices& d = console.display;
  const std::uint8_t flags = in.byte();
  const std::optional<int> row = (flags & 1) ? std::nullopt : std::optional<int>(in.byte() % 34 - 1);
  const std::optional<int> column = (flags & 2) ? std::nullopt : std::optional<int>(in.byte() % 84 - 1);
  const bool valid = (!row || (*row >= 1 && *row <= d.rows())) && (!column || (*column >= 1 && *column <= 80));
  const int old_row = d.cursor_row(), old_column = d.cursor_column();
  try {
    d.locate(row, column, kSite);
    check(valid, "locate accepted a position outside the grid");
    check(d.cursor_row() == row.value_or(old_row) && d.cursor_column() == column.value_or(old_column),
          "locate moves to the given position");
  } catch (const RunTimeError& error) {
    check(!valid && error.number() == 5, "locate refused a position in the grid, or not with error 5");
    check(d.cursor_row() == old_row && d.cursor_column() == old_column, "a refused locate moved the cursor");
  }
}

void fuzz_print(Console& console, Input& in, bool break_requested) {
  DisplayServices& d = console.display;
  const std::size_t low = in.byte();
  const std::size_t length = low | (std::size_t{in.byte() & 1u} << 8);  // up to 511: some beyond a row
  Text text;
  for (std::size_t i = 0; i < length && !in.empty(); ++i) text += static_cast<char>(in.byte());
  const int row = d.cursor_row(), column = d.cursor_column();
  const bool fits_in_row = !d.wrap_pending() && !text.empty() && column + text.size() - 1 <= 80;
  const std::unique_ptr<Vga> before = break_requested ? std::make_unique<Vga>(console.machine.vga()) : nullptr;
  try {
    d.print_text(text);
    check(!break_requested, "print_text ignored a break request");
  } catch (const BreakRequest&) {
    check(break_requested, "print_text broke without a request");
    const Vga& vga = console.machine.vga();
    check(vga.text() == before->text() && vga.planar() == before->planar(), "print_text drew after a break");
    check(d.cursor_row() == row && d.cursor_column() == column, "print_text moved after a break");
    return;
  }
  if (fits_in_row && d.current_mode() == ScreenMode::text80x25) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      check(console.machine.vga().cell(row - 1, column - 1 + static_cast<int>(i)).code ==
                static_cast<std::uint8_t>(text[i]),
            "a text that fits its row is stored at the cursor");
    }
  }
}

// Returns whether the services switched the hardware.
bool fuzz_set_mode(Console& console, Input& in, bool supports_640x480) {
  const ScreenMode mode = (in.byte() & 1) ? ScreenMode::vga640x480 : ScreenMode::text80x25;
  const bool switches = mode != console.display.current_mode();
  if (switches) check_video_memory(console);  // before the switch clears the evidence
  try {
    console.display.set_screen_mode(mode, kSite);
    check(console.display.current_mode() == mode, "set_screen_mode reaches the mode");
    return switches;
  } catch (const RunTimeError& error) {
    check(mode == ScreenMode::vga640x480 && !supports_640x480 && error.number() == 5, "set_screen_mode refused");
    return false;
  }
}

// The 320x200 scenes switch the hardware behind the services' back; the services keep their mode.
void switch_hardware_directly(Console& console, Input& in) {
  check_video_memory(console);
  static constexpr BiosMode kModes[] = {BiosMode::text80x25, BiosMode::planar640x480, BiosMode::linear320x200};
  const BiosMode mode = kModes[in.byte() % 3];
  if (console.machine.vga().supports(mode)) console.machine.vga().set_mode(mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const bool supports_640x480 = (in.byte() & 0x80) == 0;
  // Built afresh for every input, in the same storage: no new pages of video memory each time.
  static std::optional<Console> fresh;
  Console& console = fresh.emplace(supports_640x480);
  bool break_requested = false;
  bool hardware_in_step = true;
  while (!in.empty()) {
    switch (in.byte() % 7) {
      case 0: fuzz_locate(console, in); break;
      case 1:
        fuzz_print(console, in, break_requested);
        break_requested = false;
        break;
      case 2: console.display.end_line(); break;
      case 3:
        if (fuzz_set_mode(console, in, supports_640x480)) hardware_in_step = true;
        break;
      case 4: console.display.clear_screen(); break;
      case 5:
        console.machine.keyboard().request_break();
        break_requested = true;
        break;
      case 6:
        switch_hardware_directly(console, in);
        hardware_in_step = false;
        break;
    }
    check_cursor(console, hardware_in_step);
  }
  check_video_memory(console);
  return 0;
}
