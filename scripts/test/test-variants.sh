#!/usr/bin/env bash
# Builds the variants of the program that must show exactly the default build's pictures and
# compares every snapshot of a whole show (shipped credits, start ticks 655360) byte for byte:
# the core alone (OUTRO_FRONTENDS=OFF, in $OUTRO_BUILD_DIR-core), whose libraries must also need no
# SDL, libchafa, libpng or X11 symbol, and arithmetic in double instead of long double
# (OUTRO_EXTENDED=double, the programs alone, in $OUTRO_BUILD_DIR-double). The monitor look's frames
# of the same show (outro-render --crt at 640x480, its integer arithmetic) must be the same too.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
base="${OUTRO_BUILD_DIR:-$root/build}"
shows="$(mktemp -d)"
trap 'rm -rf "$shows"' EXIT

whole_show() {  # BUILD_DIR OUT
  mkdir -p "$2"
  (cd "$root/data" && OUTRO_DISPLAY=offscreen OUTRO_START_TICKS=655360 OUTRO_SNAPSHOTS="$2" "$1/outro")
  "$1/outro-render" --crt --frames "$2/crt-frames" --size 640x480 --start-ticks 655360 --credits "$root/data"
}

whole_show "$base" "$shows/default"
variant() {  # NAME: a preset of CMakePresets.json
  local name="$1"
  cmake -S "$root" --preset "$name" -B "$base-$name" >/dev/null
  cmake --build "$base-$name" -j "$(nproc)" --target outro outro-render outro_core_archives >/dev/null
  whole_show "$base-$name" "$shows/$name"
  if ! diff -r "$shows/default" "$shows/$name" >&2; then
    echo "the $name build shows other pictures than the default build" >&2
    exit 1
  fi
  echo "$name build: $(find "$shows/$name" -maxdepth 1 -type f | wc -l) snapshot files and $(ls "$shows/$name/crt-frames" | wc -l)" \
    "monitor-look frames, byte for byte as the default build's"
}

variant core
"$root/scripts/check/check-core-symbols.sh" "$base-core/outro_core_libraries.txt"
variant double
