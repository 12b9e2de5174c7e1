#!/usr/bin/env bash
# Installs, builds and runs every test.
#   ./test.sh        AddressSanitizer and UndefinedBehaviorSanitizer build, all tests
#   ./test.sh tsan   ThreadSanitizer build, the foundation's tests
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

mode=${1:-asan}
jobs=$(nproc)
case "$mode" in
  asan) sanitizers="address;undefined"; labels="" ;;
  tsan) sanitizers="thread"; labels="-L foundation" ;;
  *) echo "usage: ./test.sh [asan|tsan]" >&2; exit 2 ;;
esac

build=build/$mode
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENMOOR_SANITIZERS="$sanitizers" >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure -j "$jobs" $labels
