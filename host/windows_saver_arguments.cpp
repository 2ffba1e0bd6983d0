// The screensaver's letters and window numbers, read as Windows' own screensavers read them.
#include "host/windows_saver_arguments.h"

#include <charconv>
#include <string>
#include <string_view>

namespace outro {

namespace {

// A window number: decimal digits that fit the handle, nothing else.
bool read_window(std::string_view text, std::uintptr_t& window) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), window);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

HostResult<WindowsSaverCommand> read_windows_saver_arguments(std::span<const char* const> arguments) {
  WindowsSaverCommand command;
  if (arguments.empty()) return command;
  const std::string_view first = arguments[0];
  const auto refused = [&] {
    return HostError{"unknown argument \"" + std::string(first) +
                     "\"; a screensaver takes /s (full screen), /p HWND (preview) or /c (settings)"};
  };
  if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) return refused();
  const char letter = static_cast<char>(first[1] | 0x20);  // ASCII lower case
  std::string_view number = first.substr(2);
  if (!number.empty() && number[0] != ':') return refused();
  // A colon or an argument of its own says a number follows: it must then be there.
  bool numbered = !number.empty();
  if (numbered) number.remove_prefix(1);
  std::size_t used = 1;
  if (!numbered && arguments.size() > 1 && (letter == 'p' || letter == 'c')) {
    number = arguments[1];
    numbered = true;
    used = 2;
  }
  if (arguments.size() > used) return HostError{"unexpected argument \"" + std::string(arguments[used]) + "\""};
  switch (letter) {
    case 's':
      if (numbered) return refused();
      command.action = WindowsSaverCommand::Action::full_screen;
      return command;
    case 'p':
      command.action = WindowsSaverCommand::Action::preview;
      if (!read_window(number, command.window) || command.window == 0) {
        return HostError{"/p needs the number of the preview window, not \"" + std::string(number) + "\""};
      }
      return command;
    case 'c':
      if (numbered && !read_window(number, command.window)) {
        return HostError{"/c takes the number of the dialog's window, not \"" + std::string(number) + "\""};
      }
      return command;
    default: return refused();
  }
}

}  // namespace outro
