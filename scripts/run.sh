#!/usr/bin/env bash
# Set-up, build and run the show with the credits file that ships with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup/setup-debian.sh" build
# The programs alone: the tests and benchmarks need packages that running the show does not.
"$root/scripts/build/build.sh" -DOUTRO_TESTS=OFF -DOUTRO_BENCH=OFF
cd "$root/data"
exec "${OUTRO_BUILD_DIR:-$root/build}/outro"
