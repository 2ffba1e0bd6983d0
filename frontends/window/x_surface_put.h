// Small changes of the window's surface sent to its X11 window without waiting for the server.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

namespace outro {

// SDL's surface update waits for a round trip to the X server after every update (XSync), and its
// look for events reads the connection several times: for a cursor's blink that is a second
// wake-up of the window's thread and a dozen system calls. This sends small rectangles on a
// connection of its own, which carries nothing but these pictures: the pixels go in the request
// (the surface may change as soon as send returns), then one write, and nothing is read.
// Used on the window's thread only.
class XSurfacePut {
 public:
  // For `window` on X11, when the server takes the surface's pixels as they are; null elsewhere.
  static std::unique_ptr<XSurfacePut> open(SDL_Window* window);
  virtual ~XSurfacePut() = default;

  // Sends `rects` of `surface` (the window's surface) to the window; false if it cannot (another
  // format than at the start): the caller then updates through SDL.
  virtual bool send(const SDL_Surface& surface, std::span<const SDL_Rect> rects) = 0;
  // Returns once the server has drawn all that was sent: before the window is drawn another way,
  // since requests on two connections keep no order between them.
  virtual void settle() = 0;
};

// Whether changes this small go through XSurfacePut: larger ones go through SDL's shared memory.
bool sent_without_waiting(std::span<const SDL_Rect> rects);

}  // namespace outro
