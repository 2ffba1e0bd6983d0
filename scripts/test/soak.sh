#!/usr/bin/env bash
# Runs the whole test suite N times (default 10) on two cores while a parallel build loads the same
# cores, and lists every failure by test name. Usage: scripts/test/soak.sh [N]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-10}"
cores="${OUTRO_SOAK_CORES:-0,1}"
build="${OUTRO_BUILD_DIR:-$root/build}"
load="$build-soak-load"
logs="$build-soak-logs"

rm -rf "$logs" && mkdir -p "$logs"
"$root/scripts/build/build.sh" >"$logs/build.log" 2>&1 || { tail -20 "$logs/build.log" >&2; exit 1; }
cmake -S "$root" -B "$load" >/dev/null

# The load: the whole project built from scratch again and again on the same cores, in a process
# group of its own so that it ends with the script.
setsid taskset -c "$cores" bash -c "while :; do cmake --build '$load' --clean-first -j 4 >/dev/null 2>&1; done" &
load_pid=$!
trap 'kill -- "-$load_pid" 2>/dev/null; wait "$load_pid" 2>/dev/null || true' EXIT

for run in $(seq 1 "$runs"); do
  log="$logs/run-$run.log"
  start=$SECONDS
  if taskset -c "$cores" ctest --test-dir "$build" --output-on-failure -j 4 >"$log" 2>&1; then
    echo "run $run of $runs: passed ($((SECONDS - start)) s)"
  else
    echo "run $run of $runs: failed ($((SECONDS - start)) s), log $log"
  fi
  # ctest lists its failures as "  12 - Suite.Name (Failed)" after "The following tests FAILED:".
  sed -n '/The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" |
    sed "s/\$/ (run $run)/" >>"$logs/failures.txt"
done

if [ -s "$logs/failures.txt" ]; then
  echo "failures, by test:"
  sed 's/ (run [0-9]*)$//' "$logs/failures.txt" | sort | uniq -c | sort -rn
  cat "$logs/failures.txt"
  exit 1
fi
echo "all $runs runs passed"
