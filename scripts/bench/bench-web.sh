#!/usr/bin/env bash
# The web page's figures (bench/web_bench.mjs): its size, the time to its first picture on
# 127.0.0.1 and the whole browser's CPU during a show and held, against the native window under Xvfb
# in the same run. Builds the page (and the native programs if missing) first; arguments go to the bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup/setup-debian.sh" build bench web web-test
"$root/scripts/build/build-web.sh" >/dev/null
[ -x "${OUTRO_BUILD_DIR:-$root/build}/outro" ] || "$root/scripts/build/build.sh"
echo "Machine: $(nproc) CPUs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2); $(chromium --version 2>/dev/null)"
OUTRO_WEB_SITE="${OUTRO_WEB_BUILD_DIR:-$root/build-web}/site" node "$root/bench/web_bench.mjs" "$@"
