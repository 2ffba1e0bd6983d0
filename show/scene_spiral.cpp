// The spiral scene (to be filled in).
#include "show/show.h"

namespace outro {

void scene_spiral(Show& /*show*/) {}

}  // namespace outro
