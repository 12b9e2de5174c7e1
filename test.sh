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

# Fuzz targets: a clang build, each target run a fixed number of times on its seeds.
if [[ $mode == asan ]] && compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBRENMOOR_SANITIZERS="address;undefined" -DBRENMOOR_FUZZ=ON >/dev/null
  cmake --build build/fuzz --target fuzzers -j "$jobs"
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    corpus=$(mktemp -d)
    [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name/." "$corpus/"
    # A target whose inputs are costly (files written per run) names fewer runs.
    runs=$(sed -n 's|^// fuzz-runs: *\([0-9]*\).*|\1|p' "$src")
    if ! build/fuzz/fuzz/"$name" -runs="${runs:-20000}" -seed=1 "$corpus" >"$corpus.log" 2>&1; then
      cat "$corpus.log"; echo "fuzz: $name FAILED"; exit 1
    fi
    echo "fuzz: $name: $(tail -1 "$corpus.log")"
    rm -rf "$corpus" "$corpus.log"
  done
fi
