#!/usr/bin/env bash
# Installs, builds in release and runs the system.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "run: built turvsqld ($build/server/turvsqld) and the framework's libraries under $build;"
echo "run: the workstation and the launcher are not built yet, so there is nothing more to start"
