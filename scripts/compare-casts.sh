#!/usr/bin/env bash
# Records the same runs (the defaults for a day, keys that stop, restart and
# speed up every part, the drain, seeds, a start-up wait, a run that cannot
# start) with two builds of zolt-sim and compares the casts byte for byte:
# a change of the frame differ or of the cast that should show nothing must
# leave them equal.
# Usage: scripts/compare-casts.sh OLD_ZOLT_SIM [NEW_ZOLT_SIM]   (new: build/bin/zolt-sim)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
old=${1:?usage: compare-casts.sh OLD_ZOLT_SIM [NEW_ZOLT_SIM]}
new=${2:-$top/build/bin/zolt-sim}
sample=$top/samples/threads.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=(
  "-- a $sample"
  "--until 3600 --key 5:P --key 6:K -- a $sample"
  "--until 20000 --key 3:9 --key 4:9 --key 5:9 --key 30:I --key 60:I --key 70:O --key 90:E --key 100:R --key 110:1 --key 111:2 --key 120:3 --key 130:8 --key 200:0 --key 201:0 --key 300:J --key 400:L --key 500:P --key 600:K -- a $sample"
  "--seed 7 --key 100:Esc -- a $sample"
  "--seed 3 --key 5:Esc -- b $sample"
  "--seed 11 --until 5000 --key 10:P --key 10:J --key 10:K --key 10:L --key 20:I --key 20:O --key 4000:I -- a $sample"
  "--seed 5 --until 3000 --key 1:0 --key 2:0 --key 3:0 --key 50:9 --key 51:9 --key 52:9 --key 53:9 --key 54:9 --key 55:9 --key 500:Esc -- a $sample"
  "--until 10 -- a $work/missing.txt"
)
differ=0
for i in "${!runs[@]}"; do
  for side in old new; do
    # shellcheck disable=SC2086  # the run's words are split on purpose
    "${!side}" --cast "$work/$side.cast" ${runs[$i]} >"$work/$side.out" 2>&1 && echo 0 >>"$work/$side.out" \
      || echo $? >>"$work/$side.out"
  done
  if cmp -s "$work/old.cast" "$work/new.cast" && cmp -s "$work/old.out" "$work/new.out"; then
    echo "same     $(wc -c <"$work/new.cast") bytes: ${runs[$i]/$top\//}"
  else
    echo "DIFFERS: ${runs[$i]/$top\//}"
    differ=1
  fi
done
exit $differ
