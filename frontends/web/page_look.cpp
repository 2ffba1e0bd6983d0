// The page's looks: the monitor look or the sharp picture, switched live by the page's button.
#include "frontends/web/page_look.h"

namespace outro {

std::unique_ptr<PictureLook> page_look(bool crt, ScaleRule scale) { return screen_look(crt, scale); }

}  // namespace outro
