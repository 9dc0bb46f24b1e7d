#!/usr/bin/env bash
# Installs the Debian packages the build needs (once) and builds.
# Usage: scripts/setup.sh [--program] [BUILD_DIR [extra cmake arguments...]]
#   --program  only what building and running zolt needs (scripts/packages.txt)
#              and only the target zolt; without it also the packages of
#              scripts/packages-test.txt and every target, the tests too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
lists=("$top/scripts/packages.txt")
targets=()
tests=ON
if [ "${1:-}" = "--program" ]; then
  shift
  targets=(--target zolt)
  tests=OFF
else
  lists+=("$top/scripts/packages-test.txt")
fi
build=${1:-$top/build}
shift || true

"$top/scripts/install-packages.sh" "${lists[@]}"

jobs=$(nproc)
cmake -S "$top" -B "$build" -DZOLT_TESTS="$tests" "$@" >/dev/null
cmake --build "$build" -j"$jobs" "${targets[@]}"
