#!/usr/bin/env bash
# Sets up, builds and runs every test: a plain build, then the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the real
# machine's threaded tests under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

run_ctest() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@")
}

echo "== plain build"
"$top/scripts/setup.sh" "$top/build"
run_ctest "$top/build"

echo "== address and undefined-behaviour sanitizers"
"$top/scripts/setup.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$top/build-asan"

if [ -f "$top/tests/posix/CMakeLists.txt" ]; then
  echo "== thread sanitizer (real machine)"
  "$top/scripts/setup.sh" "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DZOLT_SANITIZE=thread
  TSAN_OPTIONS=halt_on_error=1 run_ctest "$top/build-tsan" -L threads
fi

echo "== short fuzz runs"
"$top/scripts/fuzz.sh" "${ZOLT_FUZZ_SECONDS:-60}"
