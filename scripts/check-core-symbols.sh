#!/usr/bin/env bash
# Fails when the core library (argument: liboutro_core.a) needs a symbol of SDL, libchafa, libpng or
# X11: the core must link without them.
set -euo pipefail
library="${1:?usage: check-core-symbols.sh LIBRARY.a}"
undefined="$(nm -u "$library" | awk '$1 == "U" { print $2 }' | sort -u)"
foreign="$(grep -E '^(SDL_|chafa_|png_|_?X[A-Z])' <<<"$undefined" || true)"
if [[ -n "$foreign" ]]; then
  echo "$library needs symbols of SDL, libchafa, libpng or X11:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "$library: $(wc -l <<<"$undefined") undefined symbols, none of SDL, libchafa, libpng or X11"
