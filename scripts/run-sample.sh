#!/usr/bin/env bash
# Sets up everything on a fresh Debian machine (the packages of
# scripts/packages.txt and a build in build/) and runs zolt on the bundled
# sample text, with the header on the top row.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
cd "$top"
exec "$top/build/src/platform/posix/zolt" a samples/threads.txt
