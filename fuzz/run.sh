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
# Whether the run's log reports leaks and nothing else, each allocated wholly
# inside system libraries: every frame past the allocator's own (#0, the
# sanitizer's) names a library under /lib or /usr/lib, none a file of ours.
# Those are the system's, not the target's (the font configuration library
# that Qt loads leaves a block behind at exit), as the X tests' suppressions
# of the D-Bus library say. With abort_on_error the leak report ends in an
# abort, which libFuzzer reports as a deadly signal from inside the leak check:
# that is the same report, not another.
system_leaks_only() {
  awk '
    /ERROR: LeakSanitizer/ { lsan = 1; next }
    /ERROR: libFuzzer: deadly signal/ { deadly = 1; next }
    deadly && /__lsan::/ { fromLeakCheck = 1 }
    /ERROR: |runtime error:|Sanitizer:DEADLYSIGNAL/ { other = 1 }
    /^(Direct|Indirect) leak of / { leaks++; inleak = 1; next }
    /^$/ { inleak = 0 }
    inleak && /^ +#[0-9]+ 0x/ && $1 != "#0" && !/\((\/usr)?\/lib\/[^)]*\)( \(BuildId: [0-9a-f]+\))?$/ { ours = 1 }
    END { exit !(lsan && leaks && !other && !ours && (!deadly || fromLeakCheck)) }' "$1"
}
dirs=("$work" "$seeds")
log=$work.log
if ! "$target" "${limit[@]}" -artifact_prefix="$work/" "${dirs[@]}" >"$log" 2>&1; then
  if ! system_leaks_only "$log"; then
    cat "$log"
    echo "fuzz: $(basename "$target") FAILED"
    exit 1
  fi
  # The input libFuzzer wrote for that report is no finding of the target's.
  sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | sort -u | while read -r unit; do rm -f -- "$unit"; done
  echo "fuzz: $(basename "$target"): $(grep -E '^#[0-9]+' "$log" | tail -1)"
  echo "fuzz: $(basename "$target"): what leaked was allocated inside system libraries alone (see $log)"
  exit 0
fi
echo "fuzz: $(basename "$target"): $(tail -1 "$log")"
