// The host part of an X display name.
#include "frontends/window/x_display_name.h"

namespace outro {

bool x_display_is_remote(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  const std::string_view host = name.substr(0, colon == std::string_view::npos ? 0 : colon);
  return !host.empty() && host != "unix" && host.front() != '/';
}

}  // namespace outro
