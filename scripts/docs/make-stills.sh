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

# still NAME MOMENT: the snapshot of MOMENT becomes NAME.png.
still() {
  [ -f "$snapshots/$2.png" ] || { echo "make-stills: no snapshot $2" >&2; exit 1; }
  cp "$snapshots/$2.png" "$out/$1.png"
}
mkdir -p "$out"
still 1-detuning detuning-pause-30   # a flash of the bar
still 2-spiral spiral-end
still 3-credits credits-pause-33     # the screen full of scrolling credits
still 4-globes globes-end
still 5-power-off power_off-pause-06  # the picture closing to one line
still 6-final final
echo "stills written to $out"

# The monitor look beside the sharp picture: a 400x300 part of each scene at 1440x1080, the picture
# a 1920x1080 screen shows full screen (fitted: 2 output columns a native one in text mode, 2.25 in
# 640x480; 2.7 and 2.25 rows a scanline), sharp on the left, `outro-render --crt` on the right, as
# docs/stills/crt-NAME.png. Frames at 4 per second; ffmpeg crops and joins them.
frames="$(mktemp -d)"
trap 'rm -rf "$snapshots" "$frames"' EXIT
for look in sharp crt; do
  "$render" --frames "$frames/$look" --size 1440x1080 --fps 4 --start-ticks 655360 --credits "$root/data" \
    $([ "$look" = crt ] && echo --crt)
done
# pair NAME FRAME X Y: frame FRAME's 400x300 part at (X, Y), sharp and with the look, 8 pixels apart.
pair() {
  ffmpeg -v error -y -i "$frames/sharp/$2.png" -i "$frames/crt/$2.png" -filter_complex \
    "[0:v]crop=400:300:$3:$4[a];[1:v]crop=400:300:$3:$4,pad=408:300:8:0:black[b];[a][b]hstack" \
    -frames:v 1 -pix_fmt rgb24 "$out/crt-$1.png"
}
pair 1-detuning 000010 0 0
pair 2-spiral 000048 540 405
pair 3-credits 000060 0 0
pair 4-globes 000083 90 315
pair 5-power-off 000093 630 405
pair 6-final 000106 0 0
echo "monitor-look pairs written to $out"
