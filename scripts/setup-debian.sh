#!/usr/bin/env bash
# Installs the Debian 12 packages the show, its tests and tools need; does nothing when all are present.
set -euo pipefail

packages=(
  g++ cmake make pkg-config      # build
  libpng-dev zlib1g-dev          # snapshots and stills
  console-data                   # the VGA font, embedded at build time
  libgtest-dev libbenchmark-dev  # tests and benchmarks
  libsdl2-dev libchafa-dev       # window and terminal front ends
  ffmpeg                         # video output of outro-render
  xvfb x11-apps xdotool openbox tmux  # tests that run the real window and terminal
  clang libclang-rt-14-dev       # fuzzing and sanitizers
  time                           # peak memory in scripts/bench.sh
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
