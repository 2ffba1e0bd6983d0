#!/usr/bin/env bash
# Set-up, build and run the whole test suite; then again under the sanitizers, with the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh"
ctest --test-dir "${OUTRO_BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
"$root/scripts/test-sanitized.sh"
