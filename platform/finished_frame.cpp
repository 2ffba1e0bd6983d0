// The text picture of a finished frame, drawn when a front end first asks for it: only the cells
// whose dots differ from those it shows.
#include "platform/finished_frame.h"

namespace outro {

const IndexedFrame& FinishedFrame::picture() const {
  if (picture_stale_) {
    draw_text();
    picture_stale_ = false;
  }
  return picture_;
}

std::uint64_t FinishedFrame::picture_version() const {
  picture();
  return version_;
}

RowSpan FinishedFrame::changed_rows() const {
  if (mode_ != BiosMode::text80x25) return {0, picture_.height};
  picture();
  return drawn_.rows;
}

void FinishedFrame::draw_text() const {
  drawn_.rows = redraw_text(drawn_.valid ? &drawn_.text : nullptr, text_, picture_.pixels);
  ++version_;
  drawn_.valid = true;
  drawn_.text = text_;
}

}  // namespace outro
