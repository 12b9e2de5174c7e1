#!/usr/bin/env bash
# Our client against PostgreSQL 15 and libpq, side by side in one run.
#   bench/pgcompare.sh [rows] [frame]      (defaults 1000000 and 500)
#   BENCH=other/build/bench/pgcompare_bench bench/pgcompare.sh ...   (another build's program,
#   to compare two builds side by side)
# Installs what it needs (scripts/setup.sh, as root), builds the release
# benchmark, starts a throwaway cluster on 127.0.0.1 in a temporary folder as the
# postgres user (the server refuses to run as root), runs bench/pgcompare_bench
# against it and turvsqld, and removes the cluster again. Each figure is the
# median of five runs of each side, taking turns, with the least and the most.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) == 0 ]] && scripts/setup.sh
bench=${BENCH:-build/release/bench/pgcompare_bench}
if [[ -z ${BENCH:-} ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release --target pgcompare_bench >/dev/null
fi

bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
dir=$(mktemp -d /tmp/pgcompare-XXXXXX)
port=$((20000 + RANDOM % 20000))
as_pg() { if [[ $(id -u) == 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[[ $(id -u) == 0 ]] && chown postgres "$dir"
cleanup() { as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$dir"; }
trap cleanup EXIT

# A fresh password for the cluster's one user, only in owner-only files.
pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
(umask 077; printf '%s\n' "$pw" >"$dir/pwfile"; printf '127.0.0.1:%s:*:bench:%s\n' "$port" "$pw" >"$dir/pgpass")
[[ $(id -u) == 0 ]] && chown postgres "$dir/pwfile"
as_pg "$bin/initdb" -D "$dir/data" -U bench -A scram-sha-256 --pwfile="$dir/pwfile" --no-sync >/dev/null
# The peer makes the promise turvsqld makes: a commit is on disk before its
# client is told.
as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
  -o "-h 127.0.0.1 -p $port -k $dir -c fsync=on -c synchronous_commit=on" start >/dev/null
PGPASSFILE="$dir/pgpass" "$bench" \
  "host=127.0.0.1 port=$port dbname=postgres user=bench" "${1:-1000000}" "${2:-500}"
