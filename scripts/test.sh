#!/usr/bin/env bash
# Sets up, builds and runs every test: a plain build (with the browser site,
# whose page tests run there), then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the real
# machine's threaded tests under ThreadSanitizer, then a short run of every
# fuzz target. The last line sums up the test counts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest in a build and keeps its counts for the closing line.
run_ctest() {
  local dir=$1; shift
  local log
  log=$(mktemp)
  local rc=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") 2>&1 | tee "$log" || rc=$?
  sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" >> "$summary"
  rm -f "$log"
  return $rc
}

echo "== plain build"
# The tests of the manual pages and of the Debian package need these too.
"$top/scripts/install-packages.sh" "$top/scripts/packages-package.txt"
"$top/scripts/setup.sh" "$top/build"
"$top/scripts/web.sh" --build >/dev/null
run_ctest "$top/build"

echo "== address and undefined-behaviour sanitizers"
"$top/scripts/setup.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=address,undefined
# The page tests drive the browser build, which no sanitizer changes.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$top/build-asan" -LE web

echo "== thread sanitizer (real machine)"
"$top/scripts/setup.sh" "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1 run_ctest "$top/build-tsan" -L threads

echo "== short fuzz runs"
"$top/scripts/fuzz.sh" "${ZOLT_FUZZ_SECONDS:-60}"

awk '{ total += $1; failed += $2 } END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"
