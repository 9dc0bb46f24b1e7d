#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt (once) and builds.
# Usage: scripts/setup.sh [BUILD_DIR [extra cmake arguments...]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
shift || true

"$top/scripts/install-packages.sh" "$top/scripts/packages.txt"

jobs=$(nproc)
cmake -S "$top" -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$jobs"
