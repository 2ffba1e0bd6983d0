#!/usr/bin/env bash
# Runs every fuzz target of a build (default $OUTRO_BUILD_DIR-asan, i.e. build-asan/) for
# $OUTRO_FUZZ_SECONDS (default 60) each, side by side, from fuzz/corpus/<target>/ and generated large
# seeds. New inputs and crash files stay in <build>/fuzz-work/. Fails on any crash, leak or broken check.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-${OUTRO_BUILD_DIR:-$root/build}-asan}" && pwd)"
seconds="${OUTRO_FUZZ_SECONDS:-60}"
work="$build/fuzz-work"

# Longest input per target: the credits files that matter reach past 64 KiB.
declare -A max_len=([credits_loader_fuzz]=70000 [text_console_fuzz]=4096)

repeat_byte() { head -c "$2" /dev/zero | tr '\0' "$1"; }

# Credits files too large to keep in git: the longest line, one byte more, the most lines, one more,
# both limits together, and the line counter wrapping.
generate_credits_seeds() {
  local dir="$1"
  mkdir -p "$dir"
  { repeat_byte L 32750; printf '\r\nB'; } >"$dir/longest-line"
  repeat_byte L 32751 >"$dir/line-too-long"
  repeat_byte '\r' 32739 >"$dir/most-lines"
  repeat_byte '\r' 32740 >"$dir/one-line-too-many"
  { repeat_byte L 32750; repeat_byte '\r' 32739; } >"$dir/longest-line-then-most-lines"
  { repeat_byte L 32750; printf '\x1a'; repeat_byte L 200; } >"$dir/ctrl-z-after-longest-line"
  for _ in $(seq 32768); do printf 'x\r'; done >"$dir/counter-wraps"
}

pids=()
targets=()
for binary in "$build"/fuzz/*_fuzz; do
  target="$(basename "$binary")"
  [ -n "${max_len[$target]:-}" ] || { echo "fuzz.sh: no -max_len for $target" >&2; exit 1; }
  dir="$work/$target"
  rm -rf "$dir/artifacts"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  seeds=("$root/fuzz/corpus/$target")
  if [ "$target" = credits_loader_fuzz ]; then
    generate_credits_seeds "$dir/generated"
    seeds+=("$dir/generated")
  fi
  # The first folder receives the new inputs; the seed folders are only read.
  "$binary" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1 &
  pids+=($!)
  targets+=("$target")
done
((${#targets[@]})) || { echo "fuzz.sh: no fuzz targets in $build/fuzz" >&2; exit 1; }

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  log="$work/$target/log"
  if wait "${pids[$i]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "Fuzzing $target for ${seconds} s: ${runs:-?} inputs, no failure"
  else
    tail -n 60 "$log" >&2
    echo "Fuzzing $target failed; the input is in $work/$target/artifacts/" >&2
    failed=1
  fi
done
exit "$failed"
