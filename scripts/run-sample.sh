#!/usr/bin/env bash
# Sets up what running zolt needs on a fresh Debian machine (the packages of
# the purpose "program" of scripts/packages.txt; zolt and zolt-sim built in
# build/bin/) and runs zolt on the bundled sample text, with the header on
# the top row.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" program
cd "$top"
exec "$top/build/bin/zolt" a samples/threads.txt
