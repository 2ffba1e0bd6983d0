// The look of the page's picture: the sharp one, or the monitor look in the page's second program.
#pragma once

#include <memory>

#include "pipeline/picture_look.h"

namespace outro {

// The monitor look (`crt`) or the sharp picture. The page's first program, outro.js, holds only the
// sharp one (the page's size budget); outro-crt.js, which the page loads for ?crt=1, holds both.
std::unique_ptr<PictureLook> page_look(bool crt);

}  // namespace outro
