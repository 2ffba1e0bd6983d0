#!/usr/bin/env bash
# Installs the Debian 12 packages of the given purposes (build, test, bench, sanitize, package,
# format, web, web-test, windows) that are missing; does nothing when all are present.
# Usage: setup-debian.sh [--list] PURPOSE...
# apt's messages go to standard error; --list prints the purposes' packages and installs nothing.
set -euo pipefail

# One list per purpose; each script asks only for the purposes it needs.
packages_for() {
  case "$1" in
    build)  # building and running outro and outro-render: compiler, PNG and zlib, the VGA font
      # (embedded at build time), SDL2 for the window, libchafa and terminfo for the terminal
      echo g++ cmake make pkg-config libpng-dev zlib1g-dev console-data libsdl2-dev libx11-dev libxcb1-dev libwayland-dev libchafa-dev libncurses-dev ;;
    test)  # the GoogleTest suite, video output, the tests that run the real window (on X and under a
      # seatless Wayland compositor) and terminal, and the screensaver's: a private D-Bus session and
      # its monitor, the screensaver daemon itself; dbus-launch, which would autolaunch a session bus
      echo libgtest-dev ffmpeg xvfb x11-apps xdotool openbox weston tmux dbus-daemon dbus-bin dbus-x11 xscreensaver ;;
    bench)  # Google Benchmark; peak memory (also under Xvfb) in scripts/bench/bench.sh
      echo libbenchmark-dev time xvfb ;;
    sanitize)  # the clang build with sanitizers and libFuzzer
      echo clang libclang-rt-14-dev ;;
    package)  # the Debian package and its checks
      echo dpkg-dev file lintian desktop-file-utils appstream man-db ;;
    format)  # the formatting check of changed lines (scripts/check/check-format.sh)
      echo clang-format python3 ;;
    web)  # the page: emscripten (with node-acorn), and the font embedder (zlib) and icon maker (libpng) that run natively
      echo emscripten node-acorn g++ cmake make zlib1g-dev libpng-dev console-data ;;
    web-test)  # the page's tests and benchmark in headless Chromium and Firefox ESR (Node.js comes with emscripten); ffmpeg reads its recordings; npm brings axe-core (tests/web/package.json)
      echo chromium firefox-esr ffmpeg npm ;;
    windows)  # the Windows zip: mingw-w64 with posix threads (SDL2 is built from Debian's own source
      # package), the native font embedder and icon maker, zip; Wine, Xvfb, xdotool and ffmpeg (the screen
      # grab) run its tests, Xephyr gives them two monitors
      echo g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev binutils-mingw-w64-x86-64 g++ cmake make zlib1g-dev libpng-dev console-data dpkg-dev zip unzip wine wine64 xvfb xdotool ffmpeg xserver-xephyr ;;
    *)
      echo "setup-debian.sh: unknown purpose \"$1\" (build, test, bench, sanitize, package, format, web, web-test, windows)" >&2
      return 1 ;;
  esac
}

list_only=0
[ "${1:-}" != --list ] || { list_only=1; shift; }
(($#)) || { echo "usage: setup-debian.sh [--list] PURPOSE... (build, test, bench, sanitize, package, format, web, web-test, windows)" >&2; exit 2; }
wanted=()
for purpose in "$@"; do
  list="$(packages_for "$purpose")"
  read -ra names <<<"$list"
  wanted+=("${names[@]}")
done
((!list_only)) || { echo "${wanted[*]}"; exit 0; }

# A package counts as present when installed or provided by one that is (npm by another nodejs).
provided="$(dpkg-query -W -f='${db:Status-Abbrev}${Provides}\n' 2>/dev/null | sed -n 's/^ii *//p' | tr ',' '\n' | sed 's/ *(.*//; s/^ *//')"
missing=()
for p in "${wanted[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || grep -qxF "$p" <<<"$provided" || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Another apt may be running: install waits for dpkg's lock; update, which cannot wait, tries again.
apt_get=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
update_deadline=$((SECONDS + 600))
until update_errors="$("${apt_get[@]}" update -qq 2>&1 >/dev/null)"; do
  if [[ "$update_errors" != *"Could not get lock"* ]] || ((SECONDS >= update_deadline)); then
    echo "$update_errors" >&2
    exit 1
  fi
  sleep 2
done
[ -z "$update_errors" ] || echo "$update_errors" >&2
echo "Installing: ${missing[*]}" >&2
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2
