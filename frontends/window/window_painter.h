// Puts the monitor's picture into the window: one implementation per way to the screen.
#pragma once

#include <SDL.h>

#include <memory>

#include "pipeline/looks.h"
#include "pipeline/picture_pipeline.h"

namespace outro {

// Used on the window's thread only.
class WindowPainter {
 public:
  virtual ~WindowPainter() = default;
  // Shows the frame's picture (nothing yet if it is empty: black) placed by picture_place.
  // `window_lost`: the window's contents must be drawn whole (exposed, resized, full screen toggled).
  virtual void paint(const PictureFrame& frame, bool window_lost) = 0;
  // Takes the look of `choice` (looks.h: the look, the monitor, how the sharp picture fills its
  // place); the next paint draws the window whole. Called once before the first paint.
  virtual void use_look(const LookChoice& choice) = 0;
  // Whether the look would still change the picture if it stayed as it is (its afterglow fading).
  virtual bool settling() const = 0;
  // Whether the last paint used the connection SDL reads the window's events from, so that events
  // may wait in its queues; false when the picture went on a connection of the painter's own.
  virtual bool used_event_connection() const { return true; }
};

class GlContext;
// Through OpenGL (the painter owns the context, current on the window's thread): a texture at the
// picture's size, scaled by the GPU where the sharp picture is the native one by nearest neighbour;
// else (the monitor look, a fitted picture at no whole multiple) at the place's size as the
// pipeline draws it. A small change is shown alone, at once.
std::unique_ptr<WindowPainter> make_gpu_painter(SDL_Window* window, std::unique_ptr<GlContext> context);
// Through SDL's renderer (the painter owns it), alike but always drawn whole.
std::unique_ptr<WindowPainter> make_renderer_painter(SDL_Renderer* renderer);
// Through the window's surface, without OpenGL: drawn at the window's size by the pipeline, only the
// changed parts sent to the display.
std::unique_ptr<WindowPainter> make_surface_painter(SDL_Window* window);

}  // namespace outro
