#!/usr/bin/env bash
# Writes the snapshots of whole shows with the shipped credits at three start ticks into
# OUT/ticks-N/, for comparing two builds byte for byte (diff -r OUT-before OUT-after).
# Usage: scripts/test/snapshot-sets.sh OUT [BUILD_DIR]   (BUILD_DIR defaults to build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:?usage: snapshot-sets.sh OUT [BUILD_DIR]}"
build="${2:-$root/build}"
for ticks in 0 655360 1234567; do
  rm -rf "$out/ticks-$ticks"
  mkdir -p "$out/ticks-$ticks"
  "$build/outro-render" --snapshots "$out/ticks-$ticks" --start-ticks "$ticks" --credits "$root/data"
done
