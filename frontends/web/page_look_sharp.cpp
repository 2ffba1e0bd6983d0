// The page's look in outro.js: the sharp picture alone (the monitor look is in outro-crt.js).
#include "frontends/web/page_look.h"
#include "pipeline/nearest_look.h"

namespace outro {

std::unique_ptr<PictureLook> page_look(bool) { return std::make_unique<NearestLook>(); }

}  // namespace outro
