# Sourced, not run: `source wine-session.sh ZIP WIDTHxHEIGHT`. Unpacks the Windows zip ZIP into a
# new temporary folder $work (the programs in $zip_folder), starts Xvfb with a WIDTHxHEIGHT screen on
# a display of its own and a fresh Wine prefix in $work/prefix without Mono's or Gecko's installers
# ($DISPLAY, $WINEPREFIX exported); at the script's exit Wine's server and Xvfb end and $work goes.
# Wine's server of the prefix may still be running when this returns.
# shellcheck shell=bash disable=SC2034  # its variables are the sourcing script's
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ ! -d "$work/prefix" ] || WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
(cd "$work" && unzip -q "$1")
zip_folder="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'outro-*-windows-x64')"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
if ! read -r -t 30 display_number <"$work/display"; then
  echo "wine-session.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display_number" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
