// The look of the page's picture: the sharp one or the monitor look, both in the page's one program.
#pragma once

#include <memory>

#include "pipeline/picture_look.h"
#include "pipeline/scale_rule.h"

namespace outro {

// The monitor look (`crt`) or the sharp picture by `scale`.
std::unique_ptr<PictureLook> page_look(bool crt, ScaleRule scale);

}  // namespace outro
