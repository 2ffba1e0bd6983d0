#!/usr/bin/env bash
# Builds the build's own tools natively into DIR, for builds whose programs run elsewhere (the page,
# Windows): DIR/embed_font and its DIR/font_data.cpp (the VGA font as C++ source), and DIR/make_icon.
# Each is remade only when what it is made from changed. Usage: host-tools.sh DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
host="$1"
font_file="${OUTRO_FONT_FILE:-/usr/share/consolefonts/default8x16.psf.gz}"
mkdir -p "$host"
# The font embedder needs zlib, the icon maker libpng: both run on this machine.
if [ ! -x "$host/embed_font" ] || [ "$root/tools/embed_font.cpp" -nt "$host/embed_font" ]; then
  c++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$host/embed_font.part" "$root/tools/embed_font.cpp" -lz
  mv "$host/embed_font.part" "$host/embed_font"
fi
if [ ! -s "$host/font_data.cpp" ] || [ "$font_file" -nt "$host/font_data.cpp" ] ||
   [ "$host/embed_font" -nt "$host/font_data.cpp" ]; then
  "$host/embed_font" "$font_file" "$host/font_data.cpp.part"
  mv "$host/font_data.cpp.part" "$host/font_data.cpp"
fi
if [ ! -x "$host/make_icon" ] || [ -n "$(find "$root/tools/make_icon.cpp" "$root/pipeline" "$root/platform" -newer "$host/make_icon" -print -quit)" ]; then
  c++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -o "$host/make_icon.part" "$root/tools/make_icon.cpp" \
    "$root"/pipeline/*.cpp "$root"/platform/*.cpp "$root"/platform/posix/*.cpp \
    "$host/font_data.cpp" -lpng
  mv "$host/make_icon.part" "$host/make_icon"
fi
