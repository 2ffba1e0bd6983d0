#!/usr/bin/env bash
# Builds the Windows zip (scripts/build/build-windows.sh) and runs its programs under Wine on Xvfb,
# in a fresh Wine prefix: every DLL they import is Windows' own; outro-render.exe writes a whole
# show's snapshots and small frames byte for byte as the native program (two start ticks), refuses
# a link in an output's place and a second run on its output, feeds a stand-in ffmpeg.exe the whole
# video and stops at Ctrl+C leaving nothing; outro.exe reads the credits beside it when started
# elsewhere, plays a whole show in its window and ends with status 0, ends the show at Ctrl+Break,
# goes full screen and back at F11 and Alt+Enter, ends at Alt+F4, and its exhibition saves a picture at F12 and ends at F10; outro.scr draws into a preview window
# (tests/windows/preview_host.cpp) and ends with it, /c keeps its answer in the registry, /s ends
# on a key and on a move of the mouse, and on two monitors (Xephyr's) blacks the second; bad
# options and values are refused with the native programs' statuses and lines, in a message box
# when started without a console (tests/windows/explorer_start.cpp); the screensaver's arguments in
# their several forms.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
native="${OUTRO_BUILD_DIR:-$root/build}"
build="${OUTRO_WINDOWS_BUILD_DIR:-$root/build-windows}"
zip_file="$("$root/scripts/build/build-windows.sh" | tail -n 1)"
fail() {
  echo "test-windows.sh: $*" >&2
  exit 1
}

# A display of its own and a fresh Wine prefix.
# shellcheck source=scripts/setup/wine-session.sh
source "$root/scripts/setup/wine-session.sh" "$zip_file" 1024x768
wineserver -w

# Every DLL a program imports is Windows' own or in the zip.
windows_dlls=" advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
for program in outro.exe outro.scr outro-render.exe; do
  while read -r dll; do
    dll="${dll,,}"
    [[ "$windows_dlls" == *" $dll "* ]] || [ -n "$(find "$zip_folder" -maxdepth 1 -iname "$dll")" ] ||
      fail "$program imports $dll, which is neither Windows' own nor in the zip"
  done < <(x86_64-w64-mingw32-objdump -p "$zip_folder/$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
echo "zip: $(unzip -Z1 "$zip_file" | wc -l) entries; the programs import Windows' own DLLs alone"

# Whether the screen shows anything but black.
screen_lit() {
  local lit
  lit="$(ffmpeg -loglevel quiet -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 -f rawvideo -pix_fmt gray - |
    tr -d '\000' | wc -c)"
  ((lit > 0))
}
# Waits until `pid` has drawn something on the screen; false when it ended first or after 120 s.
wait_lit() {
  local deadline=$((SECONDS + 120))
  until screen_lit; do
    kill -0 "$1" 2>/dev/null && ((SECONDS < deadline)) || return 1
  done
}

# Presses KEY in WINDOW until CONDITION (a command) holds, 30 s at most: Wine drops a key that comes
# before it has taken the focus it was given, which no event tells.
press_until() {  # WINDOW KEY CONDITION...
  local window="$1" key="$2"
  shift 2
  local deadline=$((SECONDS + 30))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    xdotool windowfocus --sync "$window" key "$key"
    sleep 0.2  # the key's effect looked for five times a second
  done
}
has_screenshot() { [ -n "$(find "$work/exhibition" -name 'outro-*.png')" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# Snapshots and 160x120 frames of whole shows, byte for byte.
for ticks in 0 655360; do
  (cd "$root/data" && "$native/outro-render" --snapshots "$work/native-$ticks" --frames "$work/native-$ticks-frames" \
    --size 160x120 --start-ticks "$ticks")
  (cd "$zip_folder" && wine outro-render.exe --snapshots "$work/wine-$ticks" --frames "$work/wine-$ticks-frames" \
    --size 160x120 --start-ticks "$ticks")
  diff -r "$work/native-$ticks" "$work/wine-$ticks" >&2 || fail "snapshots of start tick $ticks differ"
  diff -r "$work/native-$ticks-frames" "$work/wine-$ticks-frames" >&2 || fail "frames of start tick $ticks differ"
  echo "start tick $ticks: $(ls "$work/wine-$ticks" | wc -l) snapshot files and $(ls "$work/wine-$ticks-frames" | wc -l)" \
    "frames, byte for byte as the native program's"
done

# The video through ffmpeg.exe on PATH: the whole stream reaches it, the file is put in place whole.
frames="$(ls "$work/native-0-frames" | wc -l)"
(cd "$zip_folder" && WINEPATH="$(winepath -w "$build/cross/tests/windows")" wine outro-render.exe --video "$work/show.mp4" \
  --size 160x120 --start-ticks 0)
[ "$(tail -c +14 "$work/show.mp4")" = "$((frames * 160 * 120 * 3))" ] || fail "ffmpeg.exe did not get every frame"
[ -z "$(find "$work" -maxdepth 1 -name '.*partial*')" ] || fail "--video left a partial file"
status=0
(cd "$zip_folder" && WINEPATH='C:\nowhere' wine outro-render.exe --video "$work/none.mp4" 2>"$work/err") || status=$?
[ "$status" = 2 ] && grep -q 'ffmpeg.exe' "$work/err" && [ ! -e "$work/none.mp4" ] || fail "a missing ffmpeg.exe: status $status"
echo "video: $frames frames through a stand-in ffmpeg.exe; without one, status 2"

# A link (a reparse point to Windows) in an output's place is refused, and nothing goes through it.
mkdir "$work/elsewhere"
ln -s "$work/elsewhere" "$work/linked"
status=0
(cd "$zip_folder" && wine outro-render.exe --frames "$work/linked" --size 160x120 2>/dev/null) || status=$?
[ "$status" = 2 ] && [ -z "$(ls -A "$work/elsewhere")" ] || fail "--frames into a link: status $status"
echo "a link in an output's place: refused, nothing written through it"

# Started elsewhere, as Explorer's double-click may, outro.exe reads the credits beside it.
mkdir "$work/elsewhere/snapshots"
(cd "$work/elsewhere" && OUTRO_DISPLAY=offscreen OUTRO_START_TICKS=0 OUTRO_SNAPSHOTS="$work/elsewhere/snapshots" \
  wine "$zip_folder/outro.exe")
diff -r "$work/native-0" "$work/elsewhere/snapshots" >&2 || fail "outro.exe off-screen, started elsewhere: other snapshots"
echo "outro.exe started in another folder: the credits beside it, the native snapshots"

# Ctrl+C (Wine hands SIGINT to the console's handler as Windows hands Ctrl+C) stops a run and
# removes what was unfinished.
(cd "$zip_folder" && exec wine outro-render.exe --frames "$work/stopped" --crt --size 1600x1200 2>"$work/err") &
render=$!
until [ -e "$work/.stopped.partial" ]; do
  kill -0 "$render" 2>/dev/null || fail "outro-render.exe ended before it began its frames"
  sleep 0.05  # looked for 20 times a second
done
status=0
(cd "$zip_folder" && wine outro-render.exe --frames "$work/stopped" --size 160x120 2>"$work/second") || status=$?
[ "$status" = 2 ] && grep -q 'another run is writing' "$work/second" || fail "a second run on the same frames: status $status"
kill -INT "$render"
status=0
wait "$render" || status=$?
[ "$status" = 130 ] && grep -q 'stopped by Ctrl+C' "$work/err" || fail "Ctrl+C: status $status, $(cat "$work/err")"
[ ! -e "$work/stopped" ] && [ ! -e "$work/.stopped.partial" ] || fail "Ctrl+C left frames behind"
echo "a second run on the same output refused; Ctrl+C: outro-render.exe stopped with status 130, nothing left"

# Bad options and values: the native programs' statuses and lines.
refused() {  # SETTING PROGRAM ARGUMENT...: the Windows program and the native one alike
  local setting="$1" program="$2"
  shift 2
  local native_status=0 wine_status=0
  env "$setting" "$native/$program" "$@" >/dev/null 2>"$work/native-err" || native_status=$?
  (cd "$zip_folder" && env "$setting" wine "$program.exe" "$@" >/dev/null 2>"$work/wine-err") || wine_status=$?
  [ "$native_status" != 0 ] && [ "$native_status" = "$wine_status" ] ||
    fail "$setting $program $*: status $wine_status, natively $native_status"
  diff <(cat "$work/native-err") <(tr -d '\r' < "$work/wine-err") >&2 || fail "$setting $program $*: another line"
}
refused OUTRO_SPEED=fast outro
refused OUTRO_START_TICKS=-1 outro
refused OUTRO_CRT=maybe outro
refused OUTRO_HOLD=2 outro
refused OUTRO_DISPLAY=tv outro
refused OUTRO_LOOK=shiny outro
refused OUTRO_MONITOR=green outro
refused OUTRO_SCALE=big outro
refused NONE= outro-render --bogus
refused NONE= outro-render --start-ticks 1573040
refused NONE= outro-render --size 641x480 --frames "$work/none"
refused NONE= outro-render --speed slow --snapshots "$work/none"
status=0
(cd "$zip_folder" && OUTRO_DISPLAY=terminal wine outro.exe 2>"$work/err") || status=$?
[ "$status" = 2 ] && [ "$(wc -l < "$work/err")" = 1 ] && grep -q 'not on Windows' "$work/err" ||
  fail "OUTRO_DISPLAY=terminal: status $status, $(cat "$work/err")"
# Started as Explorer starts it, without a console, a refused setting is said in a message box.
(cd "$zip_folder" && OUTRO_SPEED=fast exec wine "$build/cross/tests/windows/explorer_start.exe" outro.exe) &
refusing=$!
box="$(timeout 30 xdotool search --sync --onlyvisible --name '^outro$' | head -n 1)" || fail "no message box for a refused setting"
press_until "$box" Return ended "$refusing" || fail "the message box did not end the program"
status=0
wait "$refusing" || status=$?
[ "$status" = 2 ] || fail "a refused setting without a console: status $status"
for arguments in "/x" "/p" "/p nowindow" "-s 3"; do
  status=0
  # shellcheck disable=SC2086
  (cd "$zip_folder" && wine outro.scr $arguments 2>/dev/null) || status=$?
  [ "$status" = 2 ] || fail "outro.scr $arguments: status $status"
done
echo "bad options and values: refused as natively"

# The window plays a whole show and ends with status 0.
(cd "$zip_folder" && OUTRO_SPEED=max OUTRO_HOLD=0 OUTRO_START_TICKS=655360 exec wine outro.exe) &
window=$!
wait_lit "$window" || fail "outro.exe drew nothing"
status=0
wait "$window" || status=$?
[ "$status" = 0 ] || fail "outro.exe ended with status $status"
echo "outro.exe: a whole show in its window, status 0"

# Ctrl+Break (Ctrl+Pause, which Windows calls VK_CANCEL, or Ctrl+Scroll Lock) ends the show at its
# next text and the program with it, long before the show would end and hold its final screen
# (after 27 s).
for key in ctrl+Pause ctrl+Scroll_Lock; do
  (cd "$zip_folder" && exec wine outro.exe) &
  window=$!
  wait_lit "$window" || fail "outro.exe drew nothing"
  show_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^outro$' | head -n 1)" || fail "no window of outro.exe"
  pressed=$SECONDS
  press_until "$show_window" "$key" ended "$window" || fail "$key did not end the show"
  ((SECONDS - pressed < 15)) || fail "$key ended the show only at its final screen"
  status=0
  wait "$window" || status=$?
  [ "$status" = 0 ] || fail "$key: status $status"
done
echo "outro.exe: Ctrl+Pause and Ctrl+Scroll Lock end the show at its next text, status 0"

# F11 makes the window full screen and brings it back, Alt+Enter does the same, Alt+F4 (Windows'
# closing of a window) ends the program with status 0.
(cd "$zip_folder" && exec wine outro.exe) &
window=$!
wait_lit "$window" || fail "outro.exe drew nothing"
show_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^outro$' | head -n 1)" || fail "no window of outro.exe"
window_width() { xwininfo -id "$show_window" | awk '/Width:/ { print $2 }'; }
full_screen() { [ "$(window_width)" = 1024 ]; }
windowed() { [ "$(window_width)" = 640 ]; }
press_until "$show_window" F11 full_screen || fail "F11 did not make the window full screen"
press_until "$show_window" F11 windowed || fail "F11 did not bring the window back"
press_until "$show_window" alt+Return full_screen || fail "Alt+Enter did not make the window full screen"
kill -0 "$window" 2>/dev/null || fail "outro.exe ended at F11 or Alt+Enter"
press_until "$show_window" alt+F4 ended "$window" || fail "Alt+F4 did not close the window"
status=0
wait "$window" || status=$?
[ "$status" = 0 ] || fail "outro.exe closed by Alt+F4: status $status"
echo "outro.exe: F11 and Alt+Enter switch between the 640x480 window and full screen; Alt+F4 ends it, status 0"

# The exhibition loop: full screen, F12 saves the picture into the current folder, F10 ends it.
mkdir "$work/exhibition"
(cd "$work/exhibition" && OUTRO_LOOP=1 exec wine "$zip_folder/outro.exe") &
window=$!
wait_lit "$window" || fail "the exhibition drew nothing"
exhibition_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^outro$' | head -n 1)" || fail "no window of the exhibition"
press_until "$exhibition_window" F12 has_screenshot || fail "F12 saved no picture"
press_until "$exhibition_window" F10 ended "$window" || fail "F10 did not end the exhibition"
status=0
wait "$window" || status=$?
[ "$status" = 0 ] || fail "the exhibition ended with status $status"
echo "outro.exe OUTRO_LOOP=1: F12 saved $(find "$work/exhibition" -name 'outro-*.png' | wc -l) picture(s), F10 ended it with status 0"

# The screensaver in the settings dialog's preview, ended with it; the letter in either case, after
# / or -, the number after a space or a colon.
for form in /p -P:; do
  wine "$build/cross/tests/windows/preview_host.exe" "$(winepath -w "$zip_folder/outro.scr")" "$form" ||
    fail "outro.scr $form did not draw into its preview or did not end with it"
done
echo "outro.scr /p N and -P:N: drew into the preview window and ended with it"

# The settings: one question, whose answer is kept for the user; asked for /c, for no argument, and
# for a number that names no window (then without an owner).
for asked in "y /c" "n -C:1" "y"; do
  answer="${asked%% *}"
  # shellcheck disable=SC2086
  (cd "$work" && exec wine "$zip_folder/outro.scr" ${asked#?}) &
  settings=$!
  question="$(timeout 30 xdotool search --sync --onlyvisible --name '^outro screensaver$' | head -n 1)" ||
    fail "outro.scr /c asked nothing"
  press_until "$question" "$answer" ended "$settings" || fail "outro.scr /c went on after its answer"
  wait "$settings" || fail "outro.scr /c ended with status $?"
  kept="$(wine reg query 'HKCU\Software\outro\Screensaver' /v MonitorLook | tr -d '\r' | awk '/MonitorLook/ { print $3 }')"
  [ "$kept" = "$([ "$answer" = y ] && echo 0x1 || echo 0x0)" ] || fail "outro.scr /c answered $answer kept $kept"
done
echo "outro.scr /c, no argument and -C:1: the monitor look's answer kept in the registry, on and off"

# Full screen until a key.
(cd "$work" && exec wine "$zip_folder/outro.scr" /S) &
saver=$!
wait_lit "$saver" || fail "outro.scr /S drew nothing"
saver_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^outro$' | head -n 1)" || fail "no window of outro.scr /S"
press_until "$saver_window" space ended "$saver" || fail "outro.scr /S went on after a key"
status=0
wait "$saver" || status=$?
[ "$status" = 0 ] || fail "outro.scr /S ended with status $status"
echo "outro.scr /S: full screen until a key, status 0"

# Full screen until the mouse is more than 4 pixels from where it first was: a move of 3 leaves it
# drawing, one of 20 more ends it.
frame_of_screen() { ffmpeg -loglevel quiet -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 -f rawvideo - | md5sum; }
xdotool mousemove 500 400
(cd "$work" && exec wine "$zip_folder/outro.scr" -s) &
saver=$!
wait_lit "$saver" || fail "outro.scr -s drew nothing"
xdotool mousemove 503 400
seen="$(frame_of_screen)"
deadline=$((SECONDS + 60))
until [ "$(frame_of_screen)" != "$seen" ]; do
  kill -0 "$saver" 2>/dev/null || fail "outro.scr -s ended at a move of 3 pixels"
  ((SECONDS < deadline)) || fail "outro.scr -s drew nothing more"
done
kill -0 "$saver" 2>/dev/null || fail "outro.scr -s ended at a move of 3 pixels"
xdotool mousemove 523 400
deadline=$((SECONDS + 30))
until ended "$saver"; do
  ((SECONDS < deadline)) || fail "outro.scr -s went on after the mouse moved"
  sleep 0.1  # looked for ten times a second
done
status=0
wait "$saver" || status=$?
[ "$status" = 0 ] || fail "outro.scr -s ended with status $status"
echo "outro.scr -s: full screen through a move of 3 pixels, ended by one of 20, status 0"

# Two monitors side by side (Xephyr's two screens with Xinerama, which Wine follows when told not to
# use RandR, whose one output it would take for the whole; the screens' grey weave shows what is not
# covered): the show on the first, the second black, a key ends both.
xephyr_pid=""
end_two_monitors() {
  [ ! -d "$work/two-monitors" ] || WINEPREFIX="$work/two-monitors" wineserver -k 2>/dev/null || true
  [ -z "$xephyr_pid" ] || kill "$xephyr_pid" 2>/dev/null || true
}
trap 'end_two_monitors; cleanup' EXIT  # before wine-session.sh's own, which removes $work
mkfifo "$work/second-display"
Xephyr -displayfd 3 -retro +xinerama -screen 320x240 -screen 320x240 -nolisten tcp 3>"$work/second-display" \
  >/dev/null 2>&1 &
xephyr_pid=$!
read -r -t 30 monitors < "$work/second-display" || fail "Xephyr did not start"
lit_pixels() {  # X,Y: the lit pixels of the 320x240 screen there on the two monitors' display
  ffmpeg -loglevel quiet -f x11grab -video_size 320x240 -i ":$monitors+$1" -frames:v 1 -f rawvideo -pix_fmt gray - |
    tr -d '\000' | wc -c
}
shows_and_blacks() {
  local first
  first="$(lit_pixels 0,0)"
  ((first > 0 && first < 320 * 240 / 8 && $(lit_pixels 320,0) == 0))
}
(
  export DISPLAY=":$monitors" WINEPREFIX="$work/two-monitors"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1
  wineserver -w
  cd "$work" && exec wine "$zip_folder/outro.scr" /s
) &
saver=$!
deadline=$((SECONDS + 120))
until shows_and_blacks; do
  kill -0 "$saver" 2>/dev/null || fail "outro.scr /s on two monitors ended"
  ((SECONDS < deadline)) || fail "outro.scr /s on two monitors: not the show on the first and black on the second"
done
saver_window="$(DISPLAY=":$monitors" timeout 30 xdotool search --sync --onlyvisible --name '^outro$' | head -n 1)" ||
  fail "no window of outro.scr /s on two monitors"
DISPLAY=":$monitors" press_until "$saver_window" space ended "$saver" || fail "outro.scr /s on two monitors went on after a key"
status=0
wait "$saver" || status=$?
[ "$status" = 0 ] || fail "outro.scr /s on two monitors ended with status $status"
echo "outro.scr /s on two monitors: the show on the first, the second black, ended by a key"
