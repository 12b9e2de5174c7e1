#!/usr/bin/env bash
# Installs, builds and runs every test.
#   ./test.sh                  the AddressSanitizer and UndefinedBehaviorSanitizer build
#                              (clang), every test, and each fuzz target a fixed number
#                              of runs on its seeds
#   ./test.sh tsan             the ThreadSanitizer build of the foundation's and the
#                              database client's tests, and those tests (the block pool's,
#                              the threads' and the connections' read loops among them)
#   ./test.sh fuzz [SECONDS]   the sanitizer build's fuzz targets, each fuzzing for
#                              SECONDS (60 unless given), as many at once as there are
#                              cores; what they find stays in build/asan/fuzz/deep/
# The libraries are compiled once: the fuzz targets link the same objects as the tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

mode=${1:-asan}
jobs=$(nproc)
case "$mode" in
  asan | fuzz) build=build/asan sanitizers="address;undefined" ;;
  tsan) build=build/tsan sanitizers="thread" ;;
  *) echo "usage: ./test.sh [asan|tsan|fuzz [SECONDS]]" >&2; exit 2 ;;
esac

config=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENMOOR_SANITIZERS="$sanitizers")
[[ $mode != tsan ]] && config+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRENMOOR_FUZZ=ON)
cmake -S . -B "$build" "${config[@]}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

case "$mode" in
  asan)
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1500
    ;;
  tsan)
    cmake --build "$build" -j "$jobs" --target foundation_tests dbclient_tests
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1500 -L 'foundation|dbclient'
    ;;
  fuzz)
    seconds=${2:-60}
    cmake --build "$build" -j "$jobs" --target fuzzers
    failed=0
    for src in fuzz/*_fuzz.cpp; do
      while (($(jobs -rp | wc -l) >= jobs)); do wait -n || failed=1; done
      name=$(basename "$src" .cpp)
      fuzz/run.sh "$build/fuzz/$name" "fuzz/corpus/$name" "$build/fuzz/deep/$name" seconds "$seconds" &
    done
    while (($(jobs -rp | wc -l))); do wait -n || failed=1; done
    exit "$failed"
    ;;
esac
