#!/usr/bin/env bash
# Installs, builds in release and runs the system: turvsqld on loopback with the
# workstation's demo data, and the workstation on the user's display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target turvsqld brenmoor brenmoor-launcher
server=$build/server/turvsqld
workstation=$build/workstation/Brenmoor.exe
echo "run: built turvsqld ($server), the workstation ($workstation) and the launcher" \
  "($build/launcher/app/brenmoor-launcher)"

data=${TURVSQLD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/brenmoor/turvsqld}
port=${TURVSQLD_PORT:-5555}
install=${BRENMOOR_WS_INSTALL:-${XDG_CONFIG_HOME:-$HOME/.config}/brenmoor/workstation.ink}
umask 077
mkdir -p "$data" "$(dirname "$install")"
chmod 700 "$data"

password() { openssl rand -base64 18 | tr -dc 'A-Za-z0-9' | cut -c1-12; }

# The demo database, made once. The suppliers' passwords are made up and shown
# once on this terminal; the guest's goes only into the installation file.
guest=""
if [[ ! -f "$data/demo.db" ]]; then
  guest=$(password)
  lines="guest=$guest"
  for login in supplier1 supplier2 nosettings admin blocked; do lines+=$'\n'"$login=$(password)"; done
  printf '%s\n' "$lines" | "$server" --data "$data/demo.db" --demo
  echo "run: the demo suppliers' passwords, shown this once (sign in as supplier1 or supplier2):"
  printf '%s\n' "$lines" | grep -v '^guest=' | sed 's/^/run:   /; s/=/: /'
elif [[ ! -f "$install" ]] || ! grep -q 'GUESTPASSWORD=' "$install"; then
  # A database from an earlier run whose guest password is not known here: a new one.
  guest=$(password)
  printf '%s\n' "$guest" | "$server" --data "$data/demo.db" --add-user guest --guest
fi

# The installation settings the workstation reads: the endpoint on loopback and
# the guest account, in an owner-only file outside the program's settings tree.
# As the program saves it: when the name is a symbolic link, the file it leads
# to is replaced (through a new owner-only file beside it) and the link stays.
if [[ -n "$guest" ]] || ! grep -q "ENDPOINT1=127.0.0.1:$port" "$install"; then
  [[ -n "$guest" ]] || guest=$(sed -n 's/^INSTALL\.GUESTPASSWORD=\(.*\)\r$/\1/p' "$install")
  target=$(readlink -f -- "$install")
  tmp=$(mktemp "$(dirname -- "$target")/.$(basename -- "$target").XXXXXX")
  printf 'WORKSTATION.{\r\nINSTALL.ENDPOINT1=127.0.0.1:%s\r\nINSTALL.GUESTLOGIN=guest\r\nINSTALL.GUESTPASSWORD=%s\r\nINSTALL.{\r\n}\r\n}' \
    "$port" "$guest" >"$tmp" && mv -f -- "$tmp" "$target" || { rm -f -- "$tmp"; exit 1; }
fi
echo "run: installation settings in $install (owner-only)"

echo "run: turvsqld serves the demo database TurvSQL on 127.0.0.1:$port (data in $data)"
"$server" --data "$data/demo.db" --listen "127.0.0.1:$port" --name TURVSQL --socket-dir "$data/pipes" \
  --database TurvSQL --application-side &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { echo "run: turvsqld did not start" >&2; exit 1; }
  sleep 0.1
done

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: there is no display (DISPLAY and WAYLAND_DISPLAY are unset), so the workstation cannot be shown."
  echo "run: run ./run.sh from a terminal of a desktop session (or with ssh -X), or under xvfb-run;"
  echo "run: turvsqld keeps serving meanwhile; Ctrl-C stops it"
  wait "$server_pid"
  exit 0
fi
echo "run: the workstation starts; closing it stops turvsqld"
BRENMOOR_WS_INSTALL=$install "$workstation"
