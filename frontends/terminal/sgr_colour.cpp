// The xterm 256-colour cube and the 16 (or 8) standard colours, by nearest match.
#include "frontends/terminal/sgr_colour.h"

namespace outro {

namespace {

// The xterm colour cube's nearest level (0, 95, 135, 175, 215, 255) for one component.
int cube_level(int value) { return value < 48 ? 0 : value < 115 ? 1 : (value - 35) / 40; }

// The nearest of the 16 standard colours (ANSI order: bit 0 red, bit 1 green, bit 2 blue, 8 bright).
int nearest_ansi(Rgb8 c) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const int level = i & 8 ? 255 : 170, base = i & 8 ? 85 : 0;
    const int r = i & 1 ? level : base, g = i & 2 ? level : base, b = i & 4 ? level : base;
    const long distance = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

void append_sgr_colour(std::string& out, bool foreground, Rgb8 c, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::direct:
      out += foreground ? "38;2;" : "48;2;";
      out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
      break;
    case ColourDepth::indexed256:
      out += foreground ? "38;5;" : "48;5;";
      out += std::to_string(16 + 36 * cube_level(c.r) + 6 * cube_level(c.g) + cube_level(c.b));
      break;
    case ColourDepth::indexed16: {
      const int ansi = nearest_ansi(c);
      out += std::to_string((foreground ? 30 : 40) + (ansi & 8 ? 60 : 0) + (ansi & 7));
      break;
    }
    case ColourDepth::indexed8: {
      // A bright colour as its normal one; dark grey as light grey rather than black, so that it
      // stays visible on black.
      const int ansi = nearest_ansi(c);
      out += std::to_string((foreground ? 30 : 40) + (ansi == 8 ? 7 : ansi & 7));
      break;
    }
    case ColourDepth::none: break;
  }
}

}  // namespace outro
