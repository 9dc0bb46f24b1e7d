#!/usr/bin/env bash
# Sets up, builds and runs every test: a plain build (with the browser site,
# whose page tests run there), then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the real
# machine's threaded tests under ThreadSanitizer, then a short run of every
# fuzz target. The builds and test runs are the presets of CMakePresets.json.
# The last line sums up the test counts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs a test preset and keeps its counts for the closing line.
run_ctest() {
  local log
  log=$(mktemp)
  local rc=0
  (cd "$top" && ctest --preset "$1" -j"$jobs") 2>&1 | tee "$log" || rc=$?
  sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" >> "$summary"
  rm -f "$log"
  return $rc
}

# Every package at once: the tests of the manual pages, of the Debian package
# and of the browser page need them all.
"$top/scripts/install-packages.sh" program tests package browser

echo "== plain build"
"$top/scripts/setup.sh" plain
"$top/scripts/web.sh" --build >/dev/null
# The page tests' npm packages, at the versions the lock file pins; the
# tests only read their files, so none of their scripts is run.
(cd "$top/tests/web" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
run_ctest plain

echo "== address and undefined-behaviour sanitizers"
# The page tests drive the browser build, which no sanitizer changes.
"$top/scripts/setup.sh" asan
run_ctest asan

echo "== thread sanitizer (real machine)"
"$top/scripts/setup.sh" tsan
run_ctest tsan

echo "== short fuzz runs"
"$top/scripts/fuzz.sh" "${ZOLT_FUZZ_SECONDS:-60}"

awk '{ total += $1; failed += $2 } END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"
