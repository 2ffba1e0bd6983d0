#!/usr/bin/env bash
# The page's tests: builds the page and the native programs, then plays the page in headless
# Chromium (served on 127.0.0.1 by the test itself) against the native off-screen snapshots, and
# tries it as visitors do (tests/web/visit_test.mjs), and in Firefox ESR (tests/web/firefox_test.mjs).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup/setup-debian.sh" build web web-test
"$root/scripts/build/build-web.sh" >/dev/null
[ -x "${OUTRO_BUILD_DIR:-$root/build}/outro" ] || "$root/scripts/build/build.sh"
# The tests' own package from the npm registry (axe-core), as package-lock.json names it.
if [ ! -d "$root/tests/web/node_modules/axe-core" ] || [ "$root/tests/web/package-lock.json" -nt "$root/tests/web/node_modules" ]; then
  npm ci --prefix "$root/tests/web" --no-audit --no-fund >/dev/null
fi
export OUTRO_WEB_SITE="${OUTRO_WEB_BUILD_DIR:-$root/build-web}/site"
node --test --test-concurrency=1 "$root/tests/web/page_test.mjs" "$root/tests/web/visit_test.mjs" "$root/tests/web/firefox_test.mjs"
