#!/usr/bin/env bash
# Configures the build of a preset of CMakePresets.json (which names its
# folder) without its report, and prints that folder.
# Usage: scripts/configure.sh PRESET [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset "$@" | sed -n 's/^-- Build files have been written to: //p'
