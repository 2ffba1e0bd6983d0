// The page's script is reached through Module.outroPage, which page.js sets up before the module loads.
#include "frontends/web/page_bridge.h"

#include <emscripten.h>

#include "platform/cp437.h"

namespace outro::page {

namespace {

// clang-format off
// A parameter's value comes as bytes, one character each.
EM_JS(int, js_parameter_length, (const char* name), {
  const value = Module.outroPage.parameter(UTF8ToString(name));
  return value === null ? -1 : value.length;
});

EM_JS(void, js_copy_parameter, (const char* name, char* out, int size), {
  const value = Module.outroPage.parameter(UTF8ToString(name));
  for (let i = 0; i < size && i < value.length; ++i) HEAPU8[out + i] = value.charCodeAt(i);
});

EM_JS(void, js_show_frame, (const std::uint8_t* rgba, int width, int height, int first_row, int end_row), {
  Module.outroPage.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first_row, end_row);
});

EM_JS(void, js_keep_native, (const std::uint8_t* rgba, int width, int height, int first_row, int end_row), {
  Module.outroPage.keepNative(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first_row, end_row);
});

EM_JS(void, js_forget_native, (), { Module.outroPage.forgetNative(); });

EM_JS(double, js_clock_ms, (), { return Module.outroPage.clockMs(); });

EM_JS(int, js_crt_on, (), { return Module.outroPage.crt() ? 1 : 0; });

EM_JS(void, js_set_crt, (int on), { Module.outroPage.setCrt(on !== 0); });

// Width and height in one number: width * 65536 + height.
EM_JS(int, js_picture_pixels, (int most_width), {
  const [width, height] = Module.outroPage.picturePixels(most_width);
  return width * 65536 + height;
});

EM_ASYNC_JS(void, js_wait, (double ms), { await Module.outroPage.wait(ms); });

EM_JS(int, js_take_break_presses, (), { return Module.outroPage.takeBreakPresses(); });

EM_JS(int, js_play_requested, (), { return Module.outroPage.playRequested() ? 1 : 0; });

// 0: none, 1: the same credits again, 2: the visitor's file (its size from js_visitor_file_size),
// 3: the shipped credits.
EM_JS(int, js_take_play_request, (), { return Module.outroPage.takePlayRequest(); });

EM_JS(int, js_visitor_file_size, (), { return Module.outroPage.visitorFile().length; });

EM_JS(void, js_copy_visitor_file, (std::uint8_t* out), { HEAPU8.set(Module.outroPage.visitorFile(), out); });

EM_JS(void, js_show_started, (), { Module.outroPage.showStarted(); });

EM_JS(void, js_show_ended, (int exit_status, const char* error_line, double emulated_ms, double heap_bytes), {
  Module.outroPage.showEnded(exit_status, UTF8ToString(error_line), emulated_ms, heap_bytes);
});

EM_JS(void, js_show_message, (const char* text), { Module.outroPage.showMessage(UTF8ToString(text)); });

EM_JS(void, js_fail, (const char* text), { Module.outroPage.fail(UTF8ToString(text)); });

EM_JS(void, js_code_page, (const char* glyphs), { Module.outroPage.codePage(UTF8ToString(glyphs)); });

EM_JS(void, js_shipped_credits, (const std::uint8_t* bytes, int size), {
  Module.outroPage.shippedCredits(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, js_snapshot, (const char* name, const std::uint8_t* pixels, int width, int height,
                          const std::uint8_t* palette, int palette_bytes, const char* text_rows), {
  Module.outroPage.snapshot(UTF8ToString(name), HEAPU8.slice(pixels, pixels + width * height), width, height,
                            HEAPU8.slice(palette, palette + palette_bytes), UTF8ToString(text_rows));
});
// clang-format on

}  // namespace

std::optional<std::string> parameter(const char* name) {
  const int length = js_parameter_length(name);
  if (length < 0) return std::nullopt;
  std::string value(static_cast<std::size_t>(length) + 1, '\0');
  js_copy_parameter(name, value.data(), length + 1);
  value.resize(static_cast<std::size_t>(length));
  return value;
}

void show_frame(std::span<const std::uint8_t> rgba, int width, int height, int first_row, int end_row) {
  if (rgba.size() == static_cast<std::size_t>(width) * height * 4) {
    js_show_frame(rgba.data(), width, height, first_row, end_row);
  }
}

void keep_native(std::span<const std::uint8_t> rgba, int width, int height, int first_row, int end_row) {
  if (rgba.size() == static_cast<std::size_t>(width) * height * 4) {
    js_keep_native(rgba.data(), width, height, first_row, end_row);
  }
}

void forget_native() { js_forget_native(); }

double clock_ms() { return js_clock_ms(); }

bool crt_on() { return js_crt_on() != 0; }

void set_crt(bool on) { js_set_crt(on ? 1 : 0); }

void picture_pixels(int most_width, int& width, int& height) {
  const int both = js_picture_pixels(most_width);
  width = both / 65536;
  height = both % 65536;
}

void wait(double ms) { js_wait(ms); }

void wait_for_visitor() { js_wait(-1); }

int take_break_presses() { return js_take_break_presses(); }

bool play_requested() { return js_play_requested() != 0; }

PlayKind take_play_request(std::vector<std::uint8_t>& file) {
  switch (js_take_play_request()) {
    case 1: return PlayKind::again;
    case 2:
      file.resize(static_cast<std::size_t>(js_visitor_file_size()));
      js_copy_visitor_file(file.data());
      return PlayKind::visitor_credits;
    case 3: return PlayKind::shipped_credits;
    default: return PlayKind::none;
  }
}

void show_started() { js_show_started(); }

void show_ended(int exit_status, const std::string& error_line, double emulated_ms, std::size_t heap_bytes) {
  js_show_ended(exit_status, error_line.c_str(), emulated_ms, static_cast<double>(heap_bytes));
}

void show_message(const std::string& text) { js_show_message(text.c_str()); }

void fail(const std::string& text) { js_fail(text.c_str()); }

void tell_code_page() {
  std::string codes(256, '\0');
  for (int code = 0; code < 256; ++code) codes[static_cast<std::size_t>(code)] = static_cast<char>(code);
  js_code_page(cp437_to_utf8(codes).c_str());
}

void tell_shipped_credits(std::span<const std::uint8_t> bytes) {
  js_shipped_credits(bytes.data(), static_cast<int>(bytes.size()));
}

void snapshot(const std::string& name, std::span<const std::uint8_t> pixels, int width, int height,
              std::span<const std::uint8_t> palette_rgb, const std::string& text_rows) {
  js_snapshot(name.c_str(), pixels.data(), width, height, palette_rgb.data(), static_cast<int>(palette_rgb.size()),
              text_rows.c_str());
}

}  // namespace outro::page
