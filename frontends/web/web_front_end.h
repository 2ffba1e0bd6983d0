// The browser front end: the emulated monitor in the page's canvas, on the page's clock.
#pragma once

#include "pipeline/looks.h"
#include "pipeline/picture_pipeline.h"
#include "platform/front_end.h"

namespace outro {

// Every wait yields to the browser (the page stays responsive while the show runs). The clock is the
// show's clock of the page, which stands still while the show is paused: the schedule moves on by
// the pause. A request of the visitor for a new play ends the show at once: poll_keys and
// sleep_until throw HostQuit. Unchanged frames are not drawn, so within a wait the machine wakes it
// only for blink changes and tick boundaries, and waiting for a key (the held final screen) only
// for blink changes.
class WebFrontEnd final : public FrontEnd {
 public:
  // With the monitor and scale rule of `look`; the page's "Monitor look" button (page::crt_on)
  // switches between the monitor look and `look` (sharp where `look` is the monitor look).
  explicit WebFrontEnd(const LookChoice& look);  // time 0 is now

  Nanos now() override;
  void poll_keys(Keyboard& keyboard) override;
  // With the monitor look, every refresh while its afterglow fades on a still picture.
  bool wants_every_refresh() const override { return rgba_.settling(); }
  // A wait ends at once on Ctrl+Break, a pause and a play request (which throws HostQuit).
  bool wakes_for_keys() const override { return true; }
  ColourStage colour_stage() const override { return look_entry(look_.look).colours; }
  void present(const FinishedFrame& frame) override;
  void sleep_until(Nanos t) override;

 private:
  double origin_ms_;
  // Draws `frame` into the canvas: at the canvas's device pixels, or at its native size where the
  // page's scaling by nearest neighbour shows the same (the rule `nearest`, `fit` at whole multiples).
  void draw(const PictureFrame& frame);

  Look without_button_;  // the look while the button is off
  LookChoice look_;
  PictureImage rgba_;
  PictureImage native_{kRgba32};  // the picture at its native size, for "Save picture"
  bool native_kept_ = false;      // the page holds it
};

}  // namespace outro
