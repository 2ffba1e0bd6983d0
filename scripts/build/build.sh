#!/usr/bin/env bash
# Configures (preset default, CMakePresets.json) and builds into build/ (or $OUTRO_BUILD_DIR); extra
# arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_BUILD_DIR:-$root/build}"
cmake -S "$root" --preset default -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
