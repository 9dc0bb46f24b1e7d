#!/usr/bin/env bash
# Sets up what running zolt needs on a fresh Debian machine (the packages of
# scripts/packages.txt and zolt built in build/) and runs it on the bundled
# sample text, with the header on the top row.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --program "$top/build"
cd "$top"
exec "$top/build/bin/zolt" a samples/threads.txt
