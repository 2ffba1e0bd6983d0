// Pictures for the terminal through libchafa: sixel or kitty graphics where the terminal has them,
// Unicode block symbols in true colour (or the best palette it has) otherwise.
#pragma once

#include <memory>
#include <string>

#include "frontends/terminal/tty_session.h"
#include "platform/render.h"

namespace outro {

class PictureCells {
 public:
  PictureCells();  // detects the terminal's graphics from the environment
  ~PictureCells();
  PictureCells(const PictureCells&) = delete;
  PictureCells& operator=(const PictureCells&) = delete;

  // Control sequences that draw the frame at a 4:3 display aspect, as large as the terminal
  // allows, centred.
  std::string draw(const IndexedFrame& frame, const TerminalSize& terminal);

 private:
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace outro
