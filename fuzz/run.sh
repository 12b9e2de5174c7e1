#!/usr/bin/env bash
# Runs one fuzz target, for CTest (the tests fuzz/NAME) and for ./test.sh fuzz:
#   fuzz/run.sh TARGET SEEDS WORK runs N      N runs from the seeds alone, seed 1:
#                                             the same inputs every time (WORK is emptied)
#   fuzz/run.sh TARGET SEEDS WORK seconds N   fuzzing for N seconds; the inputs it finds
#                                             stay in WORK for the next run, a crashing
#                                             input is written there as crash-*
# SEEDS must hold at least one input: a run from nothing is refused.
set -euo pipefail
target=$1 seeds=$2 work=$3 how=$4 n=$5
case "$how" in
  runs) rm -rf "$work"; mkdir -p "$work"; limit=(-runs="$n" -seed=1) ;;
  seconds) mkdir -p "$work"; limit=(-max_total_time="$n") ;;
  *) echo "usage: fuzz/run.sh TARGET SEEDS WORK runs|seconds N" >&2; exit 2 ;;
esac
if [[ -z $(ls -A "$seeds" 2>/dev/null) ]]; then
  echo "fuzz: $(basename "$target") has no seeds in $seeds" >&2
  exit 1
fi
dirs=("$work" "$seeds")
log=$work.log
if ! "$target" "${limit[@]}" -artifact_prefix="$work/" "${dirs[@]}" >"$log" 2>&1; then
  cat "$log"
  echo "fuzz: $(basename "$target") FAILED"
  exit 1
fi
echo "fuzz: $(basename "$target"): $(tail -1 "$log")"
