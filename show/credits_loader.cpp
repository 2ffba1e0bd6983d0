// The credits loader (to be filled in).
#include "show/show.h"

namespace outro {

void load_credits(Show& /*show*/) {}

}  // namespace outro
