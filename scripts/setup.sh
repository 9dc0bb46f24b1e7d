#!/usr/bin/env bash
# Installs the Debian packages a build needs (once), then configures and
# builds it with its preset of CMakePresets.json, which names its folder.
# Usage: scripts/setup.sh [PRESET [extra cmake arguments...]]
#   PRESET  program: zolt and zolt-sim alone, in build/ (the packages of
#           the purpose "program"); plain (the default): everything with the
#           tests, in build/; asan, tsan, fuzz: the tests' sanitized builds;
#           package: the release build of the Debian package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-plain}
shift || true
case $preset in
  program) purposes=(program) ;;
  package) purposes=(program package) ;;
  *) purposes=(program tests) ;;
esac
"$top/scripts/install-packages.sh" "${purposes[@]}"

"$top/scripts/configure.sh" "$preset" "$@" >/dev/null
cd "$top"
cmake --build --preset "$preset" -j"$(nproc)"
