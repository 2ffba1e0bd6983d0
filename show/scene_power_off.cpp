// The power_off scene (to be filled in).
#include "show/show.h"

namespace outro {

void scene_power_off(Show& /*show*/) {}

}  // namespace outro
