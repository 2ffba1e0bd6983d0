// The screensaver's options among outro's arguments, read by the settings' window id reader.
#include "host/saver_arguments.h"

#include <string_view>

#include "host/show_settings.h"

namespace outro {

HostResult<std::optional<SaverTarget>> read_saver_arguments(std::span<const char* const> arguments,
                                                            const char* xscreensaver_window) {
  bool root = false;
  std::optional<std::string_view> window_id;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--root" || argument == "-root") {
      root = true;
    } else if (argument == "--window-id" || argument == "-window-id") {
      window_id = i + 1 < arguments.size() ? std::string_view(arguments[++i]) : std::string_view();
    } else if (argument.starts_with("--window-id=")) {
      window_id = argument.substr(argument.find('=') + 1);
    }
  }
  if (window_id) {
    const HostResult<std::uint32_t> id = read_window_id(*window_id, SettingSource::command_line);
    if (!id) return id.error();
    return std::optional<SaverTarget>(SaverTarget{*id});
  }
  if (!root) return std::optional<SaverTarget>();
  if (!xscreensaver_window || !*xscreensaver_window) return std::optional<SaverTarget>(SaverTarget{});
  const HostResult<std::uint32_t> id = read_window_id(xscreensaver_window, SettingSource::environment);
  if (!id) return id.error();
  return std::optional<SaverTarget>(SaverTarget{*id});
}

}  // namespace outro
