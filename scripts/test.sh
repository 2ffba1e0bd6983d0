#!/usr/bin/env bash
# Set-up, build and run the whole test suite, the build variants, the install test of the Debian
# package, the page's tests and the Windows programs under Wine; then the suite again under the
# sanitizers, with the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup/setup-debian.sh" build test bench sanitize package windows
"$root/scripts/build/build.sh" -DOUTRO_TESTS=ON -DOUTRO_BENCH=ON
build="${OUTRO_BUILD_DIR:-$root/build}"
# No test gets a second try: a failure is a fault, in the program or in the test.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
"$root/scripts/test/test-variants.sh"
"$root/scripts/test/test-install.sh"
"$root/scripts/test/test-web.sh"
"$root/scripts/test/test-windows.sh"
"$root/scripts/test/test-sanitized.sh"
