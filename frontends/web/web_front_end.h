// The browser front end: the emulated monitor in the page's canvas, on the page's clock.
#pragma once

#include "pipeline/picture_pipeline.h"
#include "platform/front_end.h"

namespace outro {

// Every wait yields to the browser (the page stays responsive while the show runs). A request of
// the visitor for a new play ends the show at once: poll_keys and sleep_until throw HostQuit.
class WebFrontEnd final : public FrontEnd {
 public:
  WebFrontEnd();  // time 0 is now

  Nanos now() override;
  void poll_keys(Keyboard& keyboard) override;
  void present(const FinishedFrame& frame) override;
  void sleep_until(Nanos t) override;

 private:
  double origin_ms_;
  PictureImage rgba_{kRgba32};  // the picture at its native size: the page scales it to 4:3
};

}  // namespace outro
