#!/usr/bin/env bash
# Installs, builds in release and runs the system.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "run: built the libraries under $build; no program to start yet"
