#!/usr/bin/env bash
# Fails unless every CTest test in build folder $1 carries exactly one of the labels unit, programs, live.
set -euo pipefail
build="$1"
names() { ctest --test-dir "$build" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
labelled="$(for label in unit programs live; do names -L "^$label\$"; done | sort)"
if ! diff <(names) <(echo "$labelled") >&2; then
  echo "tests above without exactly one of the labels unit, programs, live (tests/CMakeLists.txt)" >&2
  exit 1
fi
