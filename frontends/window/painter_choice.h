// Chooses the window's way to the screen for the host: the GPU where it accelerates, else the surface.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontends/window/window_painter.h"
#include "host/host_result.h"
#include "host/show_settings.h"

namespace outro {

// The painter for `window`. Chosen automatically, the GPU is used only where the host renders
// in hardware: never on a display across the network, on an X server without direct rendering
// (Xvfb) or a Wayland desktop without a GPU, nor where OpenGL turns out to be a software
// rasteriser. Fails, saying why, only when the GPU was asked for and no renderer can be made.
HostResult<std::unique_ptr<WindowPainter>> open_window_painter(SDL_Window* window, WindowRenderer renderer);

}  // namespace outro
