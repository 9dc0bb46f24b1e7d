#!/usr/bin/env bash
# Sets up and builds zolt for the browser into build-web/site/ (a folder of
# static files) and serves it on http://127.0.0.1:8080/ (PORT chooses another
# port). With --build it only builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh" "$top/scripts/packages-web.txt"

# Debian's emscripten needs its node modules and Debian's own python3.
export PATH=/usr/bin:$PATH NODE_PATH=/usr/share/nodejs
jobs=$(nproc)

# The glyph table is made by a host tool.
cmake -S "$top" -B "$top/build-web-host" -DZOLT_SIM_ONLY=ON -DZOLT_TESTS=OFF >/dev/null
cmake --build "$top/build-web-host" --target zolt_glyphs -j"$jobs" >/dev/null

emcmake cmake -S "$top" -B "$top/build-web" -DZOLT_SIM_ONLY=ON -DZOLT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DZOLT_GLYPH_ATLAS="$top/build-web-host/src/outputs/picture/glyphs.bin" >/dev/null
cmake --build "$top/build-web" -j"$jobs"
echo "site: $top/build-web/site"

[ "${1:-}" = --build ] && exit 0
exec /usr/bin/python3 "$top/scripts/serve.py" "$top/build-web/site" "${PORT:-8080}"
