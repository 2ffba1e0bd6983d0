#!/usr/bin/env bash
# Builds the Debian package outro_VERSION_ARCH.deb in build-package/ (or $OUTRO_PACKAGE_DIR): a
# Release build installed under /usr, with Debian's hardening flags, packed by CPack. Prints the
# package's path alone on standard output; the build's messages go to standard error.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${OUTRO_PACKAGE_DIR:-$root/build-package}"
"$root/scripts/setup/setup-debian.sh" build package >&2
# Debian's compiler and linker flags for packages (optimisation, hardening, no build paths).
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S "$root" --preset package -B "$build" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
rm -f "$build"/outro_*.deb
(cd "$build" && cpack -G DEB >&2)
package="$(find "$build" -maxdepth 1 -name 'outro_*.deb')"
[ -n "$package" ] || { echo "package.sh: cpack wrote no package" >&2; exit 1; }
echo "$package"
