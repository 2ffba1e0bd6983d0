#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt-get (so that its
# dependencies are resolved for real), checks the installed files, the menu entry, the manual pages
# (valid, and outro-render(1) describing every option of --help) and a whole show run from the
# installed tree, then removes it again and checks that nothing is left.
# Refuses to run while a package named outro is installed, rather than replace it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)

fail() { echo "test-install: $*" >&2; exit 1; }
installed() { [ "$(dpkg-query -W -f='${Status}' outro 2>/dev/null)" = "install ok installed" ]; }

package="$("$root/scripts/build/package.sh")"
lintian --fail-on error "$package" || fail "lintian reports errors in $package"
version="$(dpkg-deb -f "$package" Version)"
depends="$(dpkg-deb -f "$package" Depends)"
[ "$(dpkg-deb -f "$package" Recommends)" = ffmpeg ] || fail "ffmpeg is not the one recommendation"

# One install test at a time on this machine: two would install and remove the same package.
exec 9>/tmp/outro-test-install.lock
flock 9
installed && fail "a package named outro is installed here; remove it first (apt-get purge outro)"

work="$(mktemp -d)"
remove() {
  if installed; then "${apt_get[@]}" purge outro >/dev/null; fi
  rm -rf "$work"
}
trap remove EXIT
trap "exit 1" INT TERM HUP  # the removal runs on these too
"${apt_get[@]}" install --no-install-recommends "$(realpath "$package")" >/dev/null
installed || fail "apt-get did not install $package"

expected=(
  /usr/bin/outro /usr/bin/outro-render /usr/share/outro/surpri~1.txt
  /usr/share/man/man6/outro.6.gz /usr/share/man/man1/outro-render.1.gz
  /usr/share/applications/outro.desktop /usr/share/metainfo/outro.metainfo.xml
  /usr/share/applications/screensavers/outro.desktop /usr/share/xscreensaver/config/outro.xml
  /usr/libexec/xscreensaver/outro
  /usr/share/icons/hicolor/48x48/apps/outro.png /usr/share/icons/hicolor/256x256/apps/outro.png
  /usr/share/icons/hicolor/512x512/apps/outro.png
  /usr/share/doc/outro/copyright /usr/share/doc/outro/changelog.gz /usr/share/doc/outro/LICENSE
  /usr/share/doc/outro/GPL-2
)
listed="$(dpkg -L outro | sort)"
files="$(for f in $listed; do [ -d "$f" ] || echo "$f"; done)"
[ "$files" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "the package's files differ:
$(diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files") || true)"
# Every shared library that the programs link comes from a package named in Depends.
depends_names=" $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for binary in /usr/bin/outro /usr/bin/outro-render; do
  for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    # The awk scripts read all their input: leaving early would end the writer with SIGPIPE.
    file="$(ldconfig -p | awk -v name="$library" '$1 == name && /x86-64/ && !found { found = $NF } END { print found }')"
    [ -n "$file" ] || fail "$binary links $library, which is not installed"
    # dpkg names the file as its package ships it, /lib or /usr/lib (the same folder on Debian 12).
    real="$(readlink -f "$file")"
    owner="$(dpkg -S "*/${real##*/}" | awk -v path="${real#/usr}" '{ file = $NF; sub(/^\/usr/, "", file) }
      file == path && !owner { owner = $0; sub(/:.*/, "", owner) } END { print owner }')"
    [[ "$depends_names" == *" $owner "* ]] || fail "$binary links $library of ${owner:-no package}, not in Depends: $depends"
  done
done
for size in 48 256 512; do
  [[ "$(file "/usr/share/icons/hicolor/${size}x$size/apps/outro.png")" == *"PNG image data, $size x $size,"* ]] ||
    fail "the ${size}x$size icon is not a PNG of that size"
done
cmp -s /usr/share/outro/surpri~1.txt "$root/data/surpri~1.txt" || fail "the shipped credits differ from data/"
[ "$(/usr/bin/outro-render --version)" = "outro-render $version" ] || fail "outro-render --version is not $version"

desktop-file-validate /usr/share/applications/outro.desktop || fail "the menu entry is not valid"
entry() { sed -n "s/^$1=//p" /usr/share/applications/outro.desktop; }
[ "$(entry Path)" = /usr/share/outro ] && [ "$(entry Exec)" = outro ] ||
  fail "the menu entry does not start outro in /usr/share/outro"
# The screensaver daemon's link, description and the desktops' screensaver entry.
[ "$(readlink -f /usr/libexec/xscreensaver/outro)" = /usr/bin/outro ] ||
  fail "/usr/libexec/xscreensaver/outro does not lead to /usr/bin/outro"
grep -q '<command arg="--root"/>' /usr/share/xscreensaver/config/outro.xml ||
  fail "the screensaver description does not run outro --root"
desktop-file-validate /usr/share/applications/screensavers/outro.desktop || fail "the screensaver entry is not valid"
[ "$(sed -n 's/^Exec=//p' /usr/share/applications/screensavers/outro.desktop)" = "/usr/libexec/xscreensaver/outro --root" ] ||
  fail "the screensaver entry does not run the daemon's link with --root"
saver_refusal="$(/usr/libexec/xscreensaver/outro --window-id none 2>&1)" && fail "a bad window id was taken"
[ "$saver_refusal" = 'outro: --window-id must be a window id in hex (0x...) or decimal digits, not "none"' ] ||
  fail "the screensaver's link refuses a bad window id with: $saver_refusal"
appstream="$(appstreamcli validate --no-net /usr/share/metainfo/outro.metainfo.xml 2>&1 || true)"
! grep -q '^E:' <<<"$appstream" || fail "AppStream metadata has errors: $appstream"
manual="$(LC_ALL=C MANWIDTH=200 man -l /usr/share/man/man1/outro-render.1.gz 2>/dev/null)"
for option in $(/usr/bin/outro-render --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
  [[ "$manual" == *"$option"* ]] || fail "outro-render(1) does not describe $option"
done
for page in /usr/share/man/man6/outro.6.gz /usr/share/man/man1/outro-render.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man --warnings $page: $warnings"
done

# The whole show from the installed tree: outro-render with the shipped credits, and outro itself as
# the menu entry starts it, off-screen.
final_line() { head -n 1 "$1/final.txt"; }
(cd "$work" && /usr/bin/outro-render --snapshots "$work/render" --speed max --start-ticks 0 \
  --credits /usr/share/outro) || fail "outro-render from the installed tree failed with status $?"
[ "$(final_line "$work/render")" = "POWER FAILURE..." ] || fail "outro-render's final screen is not POWER FAILURE..."
mkdir "$work/show"
(cd "$(entry Path)" && OUTRO_DISPLAY=offscreen OUTRO_SPEED=max OUTRO_START_TICKS=0 \
  OUTRO_SNAPSHOTS="$work/show" "/usr/bin/$(entry Exec)") || fail "outro from the menu entry's folder failed with status $?"
[ "$(final_line "$work/show")" = "POWER FAILURE..." ] || fail "outro's final screen is not POWER FAILURE..."

"${apt_get[@]}" purge outro >/dev/null
! installed || fail "apt-get did not remove outro"
for f in $files; do [ ! -e "$f" ] || fail "$f is left after the removal"; done
echo "Install test: $package installs, runs the show from /usr and removes cleanly"
