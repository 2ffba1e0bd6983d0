// Lists the compositor's globals over a connection of its own, closed again before SDL connects.
#include "frontends/window/wayland_globals.h"

#include <wayland-client.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace outro {

namespace {

// The globals SDL's Wayland video and the window need, and what each is to a user.
struct NeededGlobal {
  std::string_view interface;
  std::string_view what;
};
constexpr std::array<NeededGlobal, 3> kNeeded{
    {{"wl_compositor", "surfaces"}, {"wl_seat", "a seat: keyboard and pointer"}, {"xdg_wm_base", "desktop windows"}}};

using Seen = std::array<bool, kNeeded.size()>;

void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  Seen& seen = *static_cast<Seen*>(data);
  for (std::size_t i = 0; i < kNeeded.size(); ++i)
    if (kNeeded[i].interface == interface) seen[i] = true;
}

void on_global_removed(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kListener{on_global, on_global_removed};

}  // namespace

std::optional<std::string> wayland_lacks() {
  // A connection handed over as a descriptor (WAYLAND_SOCKET) can be taken once only: it is SDL's.
  if (std::getenv("WAYLAND_SOCKET")) return std::nullopt;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return std::nullopt;
  Seen seen{};
  wl_registry* registry = wl_display_get_registry(display);
  const bool listed =
      registry && wl_registry_add_listener(registry, &kListener, &seen) == 0 && wl_display_roundtrip(display) >= 0;
  if (registry) wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!listed) return std::nullopt;
  for (std::size_t i = 0; i < kNeeded.size(); ++i) {
    if (seen[i]) continue;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return "the Wayland compositor " + std::string(name && *name ? name : "wayland-0") + " offers no " +
           std::string(kNeeded[i].interface) + " (" + std::string(kNeeded[i].what) +
           "), which SDL's Wayland video needs";
  }
  return std::nullopt;
}

}  // namespace outro
