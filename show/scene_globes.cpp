// The globes scene (to be filled in).
#include "show/show.h"

namespace outro {

void scene_globes(Show& /*show*/) {}

}  // namespace outro
