#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build-windows/ (or $OUTRO_WINDOWS_BUILD_DIR)
# and writes build-windows/outro-VERSION-windows-x64.zip: outro.exe, outro.scr, outro-render.exe,
# the shipped credits, README.txt and the licences. Installs what is missing first (setup-debian.sh
# windows); SDL2 for Windows is built from Debian's own source package, fetched by apt-get.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="$(nproc)"
((jobs <= 8)) || jobs=8
"$root/scripts/setup/setup-debian.sh" windows
mkdir -p "$build"

# SDL2 for Windows: Debian's source package (checked by apt against the archive's signed index),
# unpacked with Debian's patches and built static with the same toolchain. apt's own sources and
# lists are left as they are: the source index goes to a folder of its own.
sdl="$build/sdl2"
export OUTRO_WINDOWS_PREFIX="$sdl/prefix"
if [ ! -f "$OUTRO_WINDOWS_PREFIX/lib/libSDL2.a" ]; then
  rm -rf "$sdl"
  mkdir -p "$sdl/apt/lists/partial" "$sdl/source"
  mirror="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)"
  [ -n "$mirror" ] || mirror="$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)"
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\n' "$mirror" > "$sdl/apt/source.sources"
  apt_source=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$sdl/apt"
              -o Dir::State::Lists="$sdl/apt/lists" -o Dir::Cache::Archives="$sdl/apt")
  "${apt_source[@]}" update
  (cd "$sdl/source" && "${apt_source[@]}" source --download-only libsdl2 2>/dev/null)
  # apt checked the files against the archive's signed index; dpkg-source needs no keyring of its own.
  dpkg-source --no-check -x "$(ls "$sdl"/source/libsdl2_*.dsc)" "$sdl/source/sdl" >/dev/null
  cmake -S "$sdl/source/sdl" -B "$sdl/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DCMAKE_INSTALL_PREFIX="$OUTRO_WINDOWS_PREFIX" >/dev/null
  cmake --build "$sdl/build" -j "$jobs" >/dev/null
  cmake --install "$sdl/build" >/dev/null
fi

# The font's source and the icon, made natively; the icon in the sizes Explorer shows.
host="$build/host"
"$root/scripts/build/host-tools.sh" "$host"
icon_source="$root/docs/stills/4-globes.png"
icon_sizes=(16 32 48 256)
if [ ! -s "$host/outro.ico" ] || [ "$icon_source" -nt "$host/outro.ico" ] || [ "$host/make_icon" -nt "$host/outro.ico" ]; then
  for size in "${icon_sizes[@]}"; do "$host/make_icon" "$icon_source" -4 -4 109 "$size" "$host/icon-$size.png"; done
  # An .ico of PNG images: its header, one entry per image (a size of 256 is written 0), the images.
  le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
  le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
  {
    le16 0; le16 1; le16 ${#icon_sizes[@]}
    offset=$((6 + 16 * ${#icon_sizes[@]}))
    for size in "${icon_sizes[@]}"; do
      bytes="$(stat -c %s "$host/icon-$size.png")"
      printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size & 255)))\\x00\\x00"
      le16 1; le16 32; le32 "$bytes"; le32 "$offset"
      offset=$((offset + bytes))
    done
    for size in "${icon_sizes[@]}"; do cat "$host/icon-$size.png"; done
  } > "$host/outro.ico.part"
  mv "$host/outro.ico.part" "$host/outro.ico"
fi

# The programs, with the runtimes, zlib and SDL2 inside them, stripped.
cross="$build/cross"
cmake -S "$root" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DOUTRO_TESTS=OFF -DOUTRO_BENCH=OFF -DOUTRO_FONT_SOURCE="$host/font_data.cpp" -DOUTRO_WINDOWS_ICON="$host/outro.ico" \
  -DCMAKE_PREFIX_PATH="$OUTRO_WINDOWS_PREFIX" >/dev/null
cmake --build "$cross" -j "$jobs"

# The zip: one folder named as the zip, its files with the time of the source's last commit, so
# that the same sources give the same zip.
version="$(sed -n 's/^project(outro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="outro-$version-windows-x64"
stage="$build/stage"
rm -rf "$stage"
mkdir -p "$stage/$name/licences"
for program in outro.exe outro.scr outro-render.exe; do cp "$cross/$program" "$stage/$name/"; done
cp "$root/data/surpri~1.txt" "$stage/$name/"
sed 's/$/\r/' "$root/dist/windows/README.txt" > "$stage/$name/README.txt"
sed 's/$/\r/' "$root/LICENSE" > "$stage/$name/licences/LICENSE.txt"
sed 's/$/\r/' "$root/dist/GPL-2" > "$stage/$name/licences/font-GPL-2.txt"
sed 's/$/\r/' "$root/dist/copyright" > "$stage/$name/licences/font-copyright.txt"
sed 's/$/\r/' "$OUTRO_WINDOWS_PREFIX/share/licenses/SDL2/LICENSE.txt" > "$stage/$name/licences/SDL2-zlib.txt"
stamp="$(git -C "$root" log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)"
find "$stage" -exec touch -h -t "$stamp" {} +
zip_file="$build/$name.zip"
rm -f "$zip_file.part"
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$zip_file.part" -@)
mv "$zip_file.part" "$zip_file"
echo "$zip_file"
