#!/usr/bin/env bash
# Fails when a library of the core needs a symbol of SDL, libchafa, libpng or X11: the core must link
# without them. The argument is the list of the core's archives, one per line, that CMake writes
# (<build>/outro_core_libraries.txt).
set -euo pipefail
list="${1:?usage: check-core-symbols.sh BUILD/outro_core_libraries.txt}"
mapfile -t libraries <"$list"
((${#libraries[@]})) || { echo "check-core-symbols.sh: $list names no library" >&2; exit 1; }
undefined="$(nm -u "${libraries[@]}" | awk '$1 == "U" { print $2 }' | sort -u)"
foreign="$(grep -E '^(SDL_|chafa_|png_|_?X[A-Z])' <<<"$undefined" || true)"
if [[ -n "$foreign" ]]; then
  echo "the core (${libraries[*]##*/}) needs symbols of SDL, libchafa, libpng or X11:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "${#libraries[@]} core libraries: $(wc -l <<<"$undefined") undefined symbols, none of SDL, libchafa, libpng or X11"
