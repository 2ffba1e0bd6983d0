#!/usr/bin/env bash
# The Windows programs under Wine against the native ones, on this machine: the whole show
# off-screen (outro-render's snapshots and its 640x480 frames, the best of three runs each) as a
# ratio of times, and the CPU the window takes over a whole show at the show's own pace on Xvfb
# (the Windows process and Wine's server together) beside the native window's. Builds what is
# missing: the zip (scripts/build/build-windows.sh) and the native programs (build-bench/).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
native_build="${OUTRO_BENCH_DIR:-$root/build-bench}"
"$root/scripts/setup/setup-debian.sh" build bench windows >/dev/null
zip_file="$("$root/scripts/build/build-windows.sh" | tail -n 1)"
cmake -S "$root" --preset bench -B "$native_build" >/dev/null
cmake --build "$native_build" -j 8 --target outro outro-render >/dev/null
# shellcheck source=scripts/setup/wine-session.sh
source "$root/scripts/setup/wine-session.sh" "$zip_file" 1280x1024
wineserver -k
# Wine's server of this prefix in the foreground, a child of this script whose CPU is counted too.
wineserver -f -p &
server_pid=$!

echo "Machine: $(nproc) CPUs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2); $(wine --version)"
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
now() { date +%s.%N; }
best_of_three() {  # FOLDER PROGRAM ARGUMENT...: the shortest of three runs' wall times, in seconds
  local folder="$1" best=""
  shift
  for run in 1 2 3; do
    rm -rf "$work/out"
    local start end
    start="$(now)"
    (cd "$folder" && "$@" >/dev/null 2>&1)
    end="$(now)"
    local took
    took="$(seconds "$start" "$end")"
    if [ -z "$best" ] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$took"; fi
  done
  echo "$best"
}
for output in "--snapshots $work/out" "--frames $work/out --size 640x480"; do
  # shellcheck disable=SC2086
  native="$(best_of_three "$root/data" "$native_build/outro-render" $output --start-ticks 655360)"
  # shellcheck disable=SC2086
  wine="$(best_of_three "$zip_folder" wine outro-render.exe $output --start-ticks 655360)"
  echo "Whole show off-screen, outro-render ${output%% *}: native $native s, under Wine $wine s," \
    "ratio $(awk -v n="$native" -v w="$wine" 'BEGIN { printf "%.2f", w / n }')"
done

# CPU over a whole show in the window at the show's pace (utime + stime of the process, in ticks).
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
clock_ticks="$(getconf CLK_TCK)"
window_cpu() {  # LABEL SERVER_PID|none FOLDER PROGRAM...: the window's whole show, without the held final screen
  local label="$1" server_pid="$2" folder="$3"
  shift 3
  local server_before=0 start
  [ "$server_pid" = none ] || server_before="$(ticks_of "$server_pid")"
  start="$(now)"
  local cpu
  cpu="$( (cd "$folder" && OUTRO_HOLD=0 OUTRO_START_TICKS=655360 /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null) | tail -n 1)"
  local took server
  took="$(seconds "$start" "$(now)")"
  local server_after=0
  [ "$server_pid" = none ] || server_after="$(ticks_of "$server_pid")"
  server="$(awk -v t="$server_after" -v b="$server_before" -v hz="$clock_ticks" 'BEGIN { printf "%.2f", (t - b) / hz }')"
  awk -v label="$label" -v cpu="$cpu" -v server="$server" -v took="$took" 'BEGIN {
    split(cpu, part, " "); own = part[1] + part[2]
    printf "%s: %.1f s of show, %.2f s CPU in the program, %.2f s in wineserver: %.1f %% of one core\n",
      label, took, own, server, 100 * (own + server) / took }'
}
window_cpu "Window under Wine (outro.exe)" "$server_pid" "$zip_folder" wine outro.exe
window_cpu "Native window on the same Xvfb (outro)" none "$root/data" "$native_build/outro"
