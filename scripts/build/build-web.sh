#!/usr/bin/env bash
# Builds the page into build-web/site/ (or $OUTRO_WEB_BUILD_DIR/site/), a folder that any static web
# server can serve (index.html, its scripts, icons, manifest and service worker, outro.js and
# outro.wasm), and the page in one file, build-web/outro.html. Installs what is missing first.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_WEB_BUILD_DIR:-$root/build-web}"
"$root/scripts/setup/setup-debian.sh" web

# The font embedder and the icon maker run natively; the font's source is an ordinary source of the page.
host="$build/host"
"$root/scripts/build/host-tools.sh" "$host"

# The page's icon, made from the globe scene's last picture as the installed icon is (48x48), then
# four times as large (192x192, what a browser asks of an installed app's icon).
icon_source="$root/docs/stills/4-globes.png"
if [ ! -s "$host/icon.png" ] || [ "$icon_source" -nt "$host/icon.png" ] || [ "$host/make_icon" -nt "$host/icon.png" ]; then
  "$host/make_icon" "$icon_source" -4 -4 109 48 "$host/icon-48.png"
  "$host/make_icon" "$host/icon-48.png" 0 0 48 192 "$host/icon.png.part" --palette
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
