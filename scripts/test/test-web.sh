#!/usr/bin/env bash
# The page's tests: builds the page and the native programs, then plays the page in headless
# Chromium (served on 127.0.0.1 by the test itself) against the native off-screen snapshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup/setup-debian.sh" build web web-test
"$root/scripts/build/build-web.sh" >/dev/null
[ -x "${OUTRO_BUILD_DIR:-$root/build}/outro" ] || "$root/scripts/build/build.sh"
export OUTRO_WEB_SITE="${OUTRO_WEB_BUILD_DIR:-$root/build-web}/site"
node --test "$root/tests/web/page_test.mjs"
