#!/usr/bin/env bash
# Sets up and builds zolt for the browser (the presets web-host, which makes
# the glyph table, and web, whose site/ is a folder of static files) and
# serves the site on http://127.0.0.1:8080/ (PORT chooses another port).
# ZOLT_WEB_BUILD names the browser build's folder (default build-web/ in the
# checkout, the presets' own); the host build goes beside it, its name
# followed by -host. With --build it only builds; its last line names the site.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
web=${ZOLT_WEB_BUILD:-$top/build-web}
case $web in /*) ;; *) web=$PWD/$web ;; esac
host=$web-host
"$top/scripts/install-packages.sh" program browser
cd "$top"
jobs=$(nproc)
# Debian's python3 and node for emscripten, as the web presets' environment
# gives them to the builds of those presets.
export PATH=/usr/bin:$PATH NODE_PATH=/usr/share/nodejs

# One build of the site at a time, under a lock on this script;
# scripts/package.sh holds it from its build of the site to the install and
# says so in ZOLT_SITE_LOCKED.
if [ -z "${ZOLT_SITE_LOCKED:-}" ]; then
  exec 9<"$top/scripts/web.sh"
  flock 9
fi
"$top/scripts/configure.sh" web-host -B "$host" >/dev/null
cmake --build "$host" --target zolt_glyphs -j"$jobs" >/dev/null
site=$("$top/scripts/configure.sh" web -B "$web" -DZOLT_GLYPH_ATLAS="$host/src/outputs/picture/glyphs.bin")/site
cmake --build "$web" -j"$jobs"
exec 9<&-
echo "site: $site"

[ "${1:-}" = --build ] && exit 0
exec /usr/bin/python3 "$top/scripts/serve.py" "$site" "${PORT:-8080}"
