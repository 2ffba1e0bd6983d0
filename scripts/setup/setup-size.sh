#!/usr/bin/env bash
# What setup-debian.sh PURPOSE... would install on a fresh Debian 12: the packages and megabytes
# that apt-get would download beyond a minimal system (the required packages and apt, as debootstrap's
# minbase lays them). Asks apt with an empty package database of its own; installs nothing.
# Usage: setup-size.sh PURPOSE...   (run apt-get update first for current figures)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
packages="$("$root/scripts/setup/setup-debian.sh" --list "$@")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/status"
mkdir -p "$work/archives/partial"

# Prints "COUNT BYTES": what installing the given packages downloads onto a machine without any.
download() {
  apt-get -o Dir::State::status="$work/status" -o Dir::Cache::archives="$work/archives" \
    -o Debug::NoLocking=1 --print-uris -y -qq install --no-install-recommends "$@" |
    awk '/^\x27/ { count++; bytes += $3 } END { printf "%d %d\n", count, bytes }'
}
minimal="$(apt-cache dumpavail | awk '/^Package: / { name = $2 } /^Priority: required$/ { print name }' | sort -u)"
# shellcheck disable=SC2086  # the lists are words
read -r base_count base_bytes <<<"$(download $minimal apt)"
# shellcheck disable=SC2086
read -r all_count all_bytes <<<"$(download $minimal apt $packages)"
awk -v n=$((all_count - base_count)) -v b=$((all_bytes - base_bytes)) -v what="$*" \
  'BEGIN { printf "%s: %d packages, %.1f MB to download beyond a minimal Debian 12\n", what, n, b / 1e6 }'
