// The page's looks in outro-crt.js: the monitor look or the sharp picture.
#include "frontends/web/page_look.h"
#include "pipeline/crt_look.h"

namespace outro {

std::unique_ptr<PictureLook> page_look(bool crt) { return screen_look(crt); }

}  // namespace outro
