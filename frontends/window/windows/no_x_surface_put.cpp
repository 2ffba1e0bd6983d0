// Windows has no X server: the surface painter sends every change through SDL's update, which GDI
// draws at once.
#include "frontends/window/x_surface_put.h"

namespace outro {

std::unique_ptr<XSurfacePut> XSurfacePut::open(SDL_Window*) { return nullptr; }

bool sent_without_waiting(std::span<const SDL_Rect>) { return false; }

}  // namespace outro
