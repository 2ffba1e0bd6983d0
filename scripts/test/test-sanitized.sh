#!/usr/bin/env bash
# The whole test suite, one whole show off-screen and every fuzz target in one clang build with the
# address and undefined-behaviour sanitizers and libFuzzer, in $OUTRO_BUILD_DIR-asan (build-asan/).
# Any sanitizer report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_BUILD_DIR:-$root/build}-asan"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$root/scripts/test/lsan-suppressions.txt"
# SDL's own settings for the window tests: a software renderer and no OpenGL probe. The GL driver
# that SDL otherwise loads and unloads again leaves allocations no suppression can name.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

# implicit-signed-integer-truncation: every 16-bit wrap must be an explicit conversion.
# (preset sanitize)
cmake -S "$root" --preset sanitize -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The shipped credits through the real program, at once and at the default drawing speed with snapshots.
show_off_screen() {
  local name="$1"
  shift
  local log="$build/show-$name.stderr"
  if ! (cd "$root/data" && env "$@" OUTRO_DISPLAY=offscreen "$build/outro" 2>"$log") || [ -s "$log" ]; then
    cat "$log" >&2
    echo "whole show off-screen ($name) under the sanitizers failed" >&2
    exit 1
  fi
}
rm -rf "$build/show-snapshots" && mkdir -p "$build/show-snapshots"
show_off_screen fastest OUTRO_SPEED=max
show_off_screen snapshots OUTRO_SNAPSHOTS="$build/show-snapshots"
if [ ! -f "$build/show-snapshots/final.png" ]; then
  echo "the show under the sanitizers wrote no final snapshot" >&2
  exit 1
fi
echo "Whole show off-screen under the sanitizers: clean"

"$root/scripts/test/fuzz.sh" "$build"
