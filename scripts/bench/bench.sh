#!/usr/bin/env bash
# Set-up, a Release build into build-bench/ (or $OUTRO_BENCH_DIR), the benchmarks and the show's peak
# memory. Arguments go to outro_bench, e.g. --benchmark_filter=Spiral.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_BENCH_DIR:-$root/build-bench}"
"$root/scripts/setup/setup-debian.sh" build bench
cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target outro outro-render outro_bench

echo "Machine: $(nproc) CPUs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)"
"$build/outro_bench" "$@"

# Peak resident memory of whole shows with the default credits file, drawing at once.
cd "$root/data"
peak() {  # the command, with /usr/bin/time -f %M in front of outro
  local out
  if out=$("$@" 2>&1 >/dev/null); then
    awk -v kib="${out##*$'\n'}" 'BEGIN { printf "%d KiB (%.1f MiB)\n", kib, kib / 1024 }'
  else
    echo "failed: $out"
  fi
}
echo "Peak memory, off-screen show: $(OUTRO_DISPLAY=offscreen OUTRO_SPEED=max peak /usr/bin/time -f %M "$build/outro")"
echo "Peak memory, window show under Xvfb: $(OUTRO_DISPLAY=window OUTRO_HOLD=0 OUTRO_SPEED=max \
  peak xvfb-run -a /usr/bin/time -f %M "$build/outro")"
