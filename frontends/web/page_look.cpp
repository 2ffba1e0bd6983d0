// The page's looks: the monitor look or the sharp picture, switched live by the page's button.
#include "frontends/web/page_look.h"
#include "pipeline/crt_look.h"

namespace outro {

std::unique_ptr<PictureLook> page_look(bool crt) { return screen_look(crt); }

}  // namespace outro
