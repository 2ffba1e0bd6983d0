// The window's screenshot key: the picture shown, as a PNG file in the current directory.
#pragma once

#include <cstdint>
#include <span>

namespace outro {

// Writes the RGB picture (native size of the mode) as outro-YYYYMMDD-HHMMSS[-N].png in the current
// directory, never over an existing file, and says on standard error where it went or what failed.
void save_screenshot(std::span<const std::uint8_t> rgb, int width, int height);

}  // namespace outro
