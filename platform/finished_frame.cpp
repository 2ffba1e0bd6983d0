// The text picture of a finished frame, drawn when a front end first asks for it.
#include "platform/finished_frame.h"

namespace outro {

const IndexedFrame& FinishedFrame::picture() const {
  if (picture_stale_) {
    render_text(cells_, cursor_, cursor_shape_, phase_, picture_.pixels);
    picture_stale_ = false;
  }
  return picture_;
}

}  // namespace outro
