#!/usr/bin/env bash
# Fails when a C++ source file of the project is not named in the CMakeLists.txt of its own folder
# (the nearest folder above it that has one), or when a CMakeLists.txt names a source outside its
# folder: every folder is one library that lists its own files one by one.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
failed=0
while IFS= read -r source; do
  folder="$(dirname "$source")"
  while [ "$folder" != . ] && [ ! -f "$folder/CMakeLists.txt" ]; do folder="$(dirname "$folder")"; done
  lists="$folder/CMakeLists.txt"
  [ "$folder" != . ] || lists=CMakeLists.txt
  relative="${source#"$folder"/}"
  if ! grep -qE "(^|[ (\"])$relative([ )\"]|$)" "$lists"; then
    echo "$source is not in the source list of $lists" >&2
    failed=1
  fi
done < <(find . \( -path './build*' -o -path './.*' \) -prune -o -name '*.cpp' -print | sed 's#^\./##' | sort)
# A source named through another folder: the parent's, the top's or a sibling's.
if outside="$(find . \( -path './build*' -o -path './.*' \) -prune -o -name CMakeLists.txt -print | xargs grep -nE '(\.\./|CMAKE_SOURCE_DIR\}/|PROJECT_SOURCE_DIR\}/)[^ )"]*\.cpp')"; then
  echo "$outside" >&2
  echo "the lines above name a source outside their CMakeLists.txt's folder" >&2
  failed=1
fi
exit "$failed"
