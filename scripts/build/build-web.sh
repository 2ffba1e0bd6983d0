#!/usr/bin/env bash
# Builds the page into build-web/site/ (or $OUTRO_WEB_BUILD_DIR/site/), a folder that any static web
# server can serve (index.html, its scripts, icons, manifest and service worker, outro.js and
# outro.wasm), and the page in one file, build-web/outro.html. Installs what is missing first.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_WEB_BUILD_DIR:-$root/build-web}"
font_file="${OUTRO_FONT_FILE:-/usr/share/consolefonts/default8x16.psf.gz}"
"$root/scripts/setup/setup-debian.sh" web

# The font embedder needs zlib, so it runs natively; its output is an ordinary source of the page.
host="$build/host"
mkdir -p "$host"
if [ ! -x "$host/embed_font" ] || [ "$root/tools/embed_font.cpp" -nt "$host/embed_font" ]; then
  c++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$host/embed_font.part" "$root/tools/embed_font.cpp" -lz
  mv "$host/embed_font.part" "$host/embed_font"
fi
if [ ! -s "$host/font_data.cpp" ] || [ "$font_file" -nt "$host/font_data.cpp" ] ||
   [ "$host/embed_font" -nt "$host/font_data.cpp" ]; then
  "$host/embed_font" "$font_file" "$host/font_data.cpp.part"
  mv "$host/font_data.cpp.part" "$host/font_data.cpp"
fi

# The page's icon, made from the globe scene's last picture as the installed icon is (48x48), then
# four times as large (192x192, what a browser asks of an installed app's icon); the icon maker
# needs libpng, so it too runs natively.
icon_source="$root/docs/stills/4-globes.png"
if [ ! -x "$host/make_icon" ] || [ -n "$(find "$root/tools/make_icon.cpp" "$root/pipeline" "$root/platform" -newer "$host/make_icon" -print -quit)" ]; then
  c++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -o "$host/make_icon.part" "$root/tools/make_icon.cpp" \
    "$root"/pipeline/*.cpp "$root"/platform/*.cpp "$host/font_data.cpp" -lpng
  mv "$host/make_icon.part" "$host/make_icon"
fi
if [ ! -s "$host/icon.png" ] || [ "$icon_source" -nt "$host/icon.png" ] || [ "$host/make_icon" -nt "$host/icon.png" ]; then
  "$host/make_icon" "$icon_source" -4 -4 109 48 "$host/icon-48.png"
  "$host/make_icon" "$host/icon-48.png" 0 0 48 192 "$host/icon.png.part"
  mv "$host/icon.png.part" "$host/icon.png"
fi

# emcc finds Debian's JavaScript parser (node-acorn) there even when another node comes first on PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The page (preset web) has neither the window nor the terminal, and the tests run natively. Its arithmetic is
# double: wasm's long double is binary128 in software, which the size budget cannot carry, and a
# whole show's pictures are the same with either (scripts/test/test-variants.sh; tests/web/).
emcmake cmake -S "$root" --preset web -B "$build" -DOUTRO_FONT_SOURCE="$host/font_data.cpp" \
  -DOUTRO_PAGE_ICON="$host/icon.png" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "The page is in $build/site. Serve it with"
echo "  cd $build/site && python3 -m http.server --bind 127.0.0.1 8000"
echo "and open http://127.0.0.1:8000/; the page in one file, to open from the disk, is $build/outro.html"
