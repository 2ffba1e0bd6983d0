// A front end that a person watches on the host's real clock (window or terminal).
#pragma once

#include "platform/front_end.h"

namespace outro {

class LiveFrontEnd : public FrontEnd {
 public:
  // Whether the final screen stays up after the show until a key is pressed.
  virtual bool holds_final_screen() const = 0;
  // The show has ended (after the hold): leave the final screen as the host expects it.
  virtual void finish(const FinishedFrame& final_screen) = 0;
};

}  // namespace outro
