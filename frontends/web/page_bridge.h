// Every call between the show's code and the page's script (page.js), in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace outro::page {

// What the visitor asked to play next: the same credits again, their own file or the shipped one.
enum class PlayKind { none, again, visitor_credits, shipped_credits };

// A URL parameter of the page (?name=value), if given.
std::optional<std::string> parameter(const char* name);

// Puts rows [first_row, end_row) of a picture of `width` x `height` RGBA pixels into the canvas
// (all of it when its size changes).
void show_frame(std::span<const std::uint8_t> rgba, int width, int height, int first_row, int end_row);

// Rows [first_row, end_row) of the picture at its native size (all of it when its size changes), for
// "Save picture", where the canvas shows the sharp picture at another size; forget_native: the
// canvas itself is what to save again (the native picture, or the monitor look as shown).
void keep_native(std::span<const std::uint8_t> rgba, int width, int height, int first_row, int end_row);
void forget_native();

// The monitor look: whether the visitor has it on (the page's button; `set_crt` sets it, as ?crt=1
// does at the start), and the device pixels of the canvas's 4:3 place, at most `most_width` wide,
// which the looks draw.
bool crt_on();
void set_crt(bool on);
void picture_pixels(int most_width, int& width, int& height);

// The show's clock in milliseconds: the page's clock without the time the show stood paused (by
// the visitor, or while the page was hidden).
double clock_ms();
// Yields to the browser for `ms` milliseconds of the page's timers, or until the visitor does
// something the show must see (a play request, a Ctrl+Break, a pause or its end), whichever comes
// first; while paused, only the latter ends it. Never busy.
void wait(double ms);
// Yields to the browser until the visitor does something; no timer runs meanwhile.
void wait_for_visitor();

// Ctrl+Break presses since the last call.
int take_break_presses();
// Whether the visitor has asked for a new play (the same again, or a credits file of their own).
bool play_requested();
// Takes the request; for visitor_credits, `file` receives the chosen file's bytes.
PlayKind take_play_request(std::vector<std::uint8_t>& file);

// The show has started; it has ended with `exit_status`, the standard-error line (empty without
// error) and the emulated time it took, with `heap_bytes` of the heap in use on the final screen.
void show_started();
void show_ended(int exit_status, const std::string& error_line, double emulated_ms, std::size_t heap_bytes);
// A message for the visitor that no show picture carries (a setting that cannot be read).
void show_message(const std::string& text);
// A fault of the program itself: the page shows `text` with a way to reload it.
void fail(const std::string& text);
// Tells the page the 256 glyphs of code page 437, for the text the visitor types or brings.
void tell_code_page();
// Tells the page the bytes of the shipped credits file, which its text box shows.
void tell_shipped_credits(std::span<const std::uint8_t> bytes);

// A snapshot moment: the picture as palette indices, its palette as R, G, B bytes, and for text
// screens the grid's rows as UTF-8 lines.
void snapshot(const std::string& name, std::span<const std::uint8_t> pixels, int width, int height,
              std::span<const std::uint8_t> palette_rgb, const std::string& text_rows);

}  // namespace outro::page
