// Build-time tool: turns a PSF 1 console font (gzip-compressed) into the C++ glyph table of the VGA.
#include <zlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_font FONT.psf.gz OUTPUT.cpp\n");
    return 2;
  }
  gzFile in = gzopen(argv[1], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "embed_font: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> data(4 + 256 * 16);
  const int got = gzread(in, data.data(), static_cast<unsigned>(data.size()));
  gzclose(in);
  // PSF 1: magic 36h 04h, mode, bytes per glyph; at least 256 glyphs follow.
  if (got != static_cast<int>(data.size()) || data[0] != 0x36 || data[1] != 0x04 || data[3] != 16) {
    std::fprintf(stderr, "embed_font: %s is not a PSF 1 font of 8x16 glyphs\n", argv[1]);
    return 1;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "embed_font: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated from %s by embed_font; do not edit.\n", argv[1]);
  std::fprintf(out, "#include \"platform/font.h\"\n\nnamespace outro {\n\n");
  std::fprintf(out, "const std::array<std::uint8_t, 256 * kGlyphHeight> kFont8x16 = {{\n");
  for (int glyph = 0; glyph < 256; ++glyph) {
    std::fprintf(out, "   ");
    for (int row = 0; row < 16; ++row) std::fprintf(out, " 0x%02X,", data[4 + glyph * 16 + row]);
    std::fprintf(out, "  // %d\n", glyph);
  }
  std::fprintf(out, "}};\n\n}  // namespace outro\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
