#!/usr/bin/env bash
# Regenerates docs/stills/: one snapshot per scene of the show with the shipped credits, made by
# outro-render --snapshots at a fixed start tick (the tick seeds the detuning bar's flicker).
# Uses the outro-render of $OUTRO_BUILD_DIR (default build/); build it first with scripts/build/build.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
render="${OUTRO_BUILD_DIR:-$root/build}/outro-render"
out="$root/docs/stills"
snapshots="$(mktemp -d)"
trap 'rm -rf "$snapshots"' EXIT

"$render" --snapshots "$snapshots" --start-ticks 655360 --credits "$root/data"

# still NAME LABEL N: the N-th snapshot labelled LABEL becomes NAME.png.
still() {
  local file
  file="$(find "$snapshots" -name "[0-9][0-9][0-9][0-9]-$2.png" -printf '%f\n' | sort | sed -n "$3p")"
  [ -n "$file" ] || { echo "make-stills: no snapshot $2 number $3" >&2; exit 1; }
  cp "$snapshots/$file" "$out/$1.png"
}
mkdir -p "$out"
still 1-detuning detuning-pause 30   # a flash of the bar
still 2-spiral spiral-end 1
still 3-credits credits-pause 33     # the screen full of scrolling credits
still 4-globes globes-end 1
still 5-power-off power_off-pause 6  # the picture closing to one line
still 6-final final 1
echo "stills written to $out"
