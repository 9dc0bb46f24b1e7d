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

mapfile -t wanted < <(cat "${lists[@]}" | grep -v -e '^#' -e '^[[:space:]]*$')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S "$top" -B "$build" -DZOLT_TESTS="$tests" "$@" >/dev/null
cmake --build "$build" -j"$jobs" "${targets[@]}"
