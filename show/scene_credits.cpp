// The credits scene (to be filled in).
#include "show/show.h"

namespace outro {

void scene_credits(Show& /*show*/) {}

}  // namespace outro
