#!/usr/bin/env bash
# Installs, builds in release and runs the system.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "run: built turvsqld ($build/server/turvsqld) and the framework's libraries under $build;"
echo "run: the launcher is $build/launcher/app/brenmoor-launcher; the workstation is not built yet"

# turvsqld with the workstation's demo data. The first start makes the data and
# shows the made-up passwords once on this terminal (or reads LOGIN=PASSWORD
# lines when standard input is no terminal); later starts reuse the file.
data=${TURVSQLD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/brenmoor/turvsqld}
listen=${TURVSQLD_LISTEN:-127.0.0.1:5555}
mkdir -p "$data"
chmod 700 "$data"
echo "run: turvsqld serves the demo database TurvSQL on $listen (data in $data); Ctrl-C stops it"
exec "$build/server/turvsqld" --data "$data/demo.db" --demo --listen "$listen" --name TURVSQL \
  --socket-dir "$data/pipes" --database TurvSQL --application-side
