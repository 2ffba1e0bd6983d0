// The detuning scene (to be filled in).
#include "show/show.h"

namespace outro {

void scene_detuning(Show& /*show*/) {}

}  // namespace outro
