#!/usr/bin/env bash
# Set-up, build and run the whole test suite; then again under the sanitizers, with the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh"
# The tests that drive a real X server, window manager or tmux get a second try on a loaded machine;
# a failure that repeats still fails the run.
ctest --test-dir "${OUTRO_BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)" --repeat until-pass:2
"$root/scripts/test-sanitized.sh"
