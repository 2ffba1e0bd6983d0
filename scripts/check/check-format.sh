#!/usr/bin/env bash
# Fails when a C++ line changed since BASE (default: the commit below, where the check began) is not
# formatted as .clang-format says; prints the changes clang-format wants. Lines untouched since then
# keep their layout. Usage: scripts/check/check-format.sh [BASE]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
base="${1:-4903b091fa4d301db8311724ab34001e48b1dd31}"
cd "$root"
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check-format.sh: commit $base is not in this clone (shallow?): git fetch --unshallow" >&2
  exit 1
fi
# clang-format-diff prints what it would change in the changed lines, and nothing when they are formatted.
wanted="$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' | clang-format-diff -p1)"
if [ -n "$wanted" ]; then
  echo "$wanted"
  echo "check-format.sh: changed lines are not formatted as above (clang-format-diff -p1 -i applies it)" >&2
  exit 1
fi
