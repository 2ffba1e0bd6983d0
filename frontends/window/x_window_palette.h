// The colours an X window on an indexed visual (an 8-bit PseudoColor screen) shows for each pixel
// value, for SDL's 8-bit surface of a window whose visual SDL did not choose (the screensaver's).
#pragma once

#include <SDL.h>

#include <vector>

namespace outro {

// Entry i is the colour that pixel value i shows in the window's colormap, after the VGA's 16
// colours and a 6x6x6 colour cube were allocated there (shared and read-only, as many as it has
// free cells for; they go with SDL's connection). Empty where the window is not on X11 or its
// visual is TrueColor or DirectColor, whose pixels are colours already.
std::vector<SDL_Color> x_window_palette(SDL_Window* window);

}  // namespace outro
