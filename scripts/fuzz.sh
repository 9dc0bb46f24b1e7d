#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers on; the preset fuzz, in build-fuzz/) and runs each for a while
# from its corpus in tests/fuzz.
# Usage: scripts/fuzz.sh [SECONDS_EACH]   (default 60)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/install-packages.sh" program tests
cd "$top"
build=$("$top/scripts/configure.sh" fuzz)
targets=$(cd "$top/tests/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build --preset fuzz -j"$(nproc)" --target $targets
for t in $targets; do
  name=${t%_fuzz}
  work=$(mktemp -d)
  cp -r "$top/tests/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "== fuzzing $name for ${seconds}s"
  (cd "$work" && "$build/tests/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$work" 2>&1 |
     grep -E '^(#|Done|stat::number_of_executed_units|==|SUMMARY|ERROR)' | tail -n 4)
  rm -rf "$work"
done
# The page's link parameters, under node (tests/fuzz/link_fuzz.mjs: a fuzzer
# of its own, as the npm fuzzers' native parts do not load on this Debian).
echo "== fuzzing link for ${seconds}s"
node "$top/tests/fuzz/link_fuzz.mjs" --seed "$(date +%s)" --seconds "$seconds" "$top/tests/fuzz/corpus/link" | tail -n 2
