#!/usr/bin/env bash
# Fails when a C++ source file of the project is named in no CMake file: sources are listed one by
# one, so a new file must be added to its target's list to be built at all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
lists="$(cat CMakeLists.txt cmake/*.cmake */CMakeLists.txt */*/CMakeLists.txt 2>/dev/null)"
unlisted=0
while IFS= read -r source; do
  if ! grep -qE "(^|[ /\"])$(basename "$source")([ )\"]|$)" <<<"$lists"; then
    echo "$source is in no CMake source list" >&2
    unlisted=1
  fi
done < <(find platform services show pipeline frontends tests bench fuzz tools main.cpp -name '*.cpp' | sort)
exit "$unlisted"
