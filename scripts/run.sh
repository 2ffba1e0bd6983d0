#!/usr/bin/env bash
# Set-up, build and run the show with the credits file that ships with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh"
cd "$root/data"
exec "${OUTRO_BUILD_DIR:-$root/build}/outro"
