#!/usr/bin/env bash
# The system end to end, as a user runs it (ctest runs it as the test "e2e"):
#   1. turvsqld seeded with the demo data, on a free loopback port;
#   2. the update stand-in serving this build's workstation, signed with a key
#      made for this run;
#   3. the launcher, headless, in a folder holding an old workstation: it must
#      put the signed build in place and start it (checked by the file and by
#      the started process's executable, which is then stopped);
#   4. the driver (brenmoor-guidriver) working the workstation's windows by keys
#      alone against the same turvsqld, under Xvfb and openbox on a screen of
#      1920 by 1080, its exports read back with Python's dbfread and openpyxl and
#      the buyer it changed read from the database; then the same day, without
#      the changes, on each other screen size the program supports, checking and
#      taking every window's pictures.
#   scripts/e2e.sh BUILD_DIR      pictures and exports go to BUILD_DIR/e2e-artifacts/WIDTHxHEIGHT
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
artifacts=$build/e2e-artifacts
tmp=$(mktemp -d /tmp/brenmoor-e2e-$$-XXXXXX)
pids=()
cleanup() {
  # A desktop still up stops its servers itself once its input closes.
  if [[ -n ${DESK_PID:-} ]]; then exec {DESK[1]}>&- 2>/dev/null || true; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  exec 3>&- 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "e2e: FAILED: $*" >&2; exit 1; }
step() { echo "e2e: $*"; }
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

rm -rf "$artifacts"
mkdir -p "$artifacts" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
# The workstation the launcher starts shows on no display: offscreen, on a
# screen of 1920 by 1080 at 96 dpi, whatever the machine has.
printf '{"screens":[{"name":"S1","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' \
  >"$tmp/screen.json"
export XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen:configfile=$tmp/screen.json
umask 077

# 1. The database.
server=$build/server/turvsqld
guest=guest$RANDOM$RANDOM password=pass$RANDOM$RANDOM
printf 'guest=%s\nsupplier1=%s\nsupplier2=x%s\nnosettings=n%s\nadmin=a%s\nblocked=b%s\n' \
  "$guest" "$password" "$RANDOM" "$RANDOM" "$RANDOM" "$RANDOM" | "$server" --data "$tmp/demo.db" --demo >/dev/null
port=$(free_port)
"$server" --data "$tmp/demo.db" --listen "127.0.0.1:$port" --name TURVSQL --socket-dir "$tmp/pipes" \
  --database TurvSQL --application-side --sql-log "$artifacts/sql.log" 2>"$tmp/turvsqld.err" &
pids+=($!)
for _ in $(seq 200); do
  (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "${pids[0]}" 2>/dev/null || fail "turvsqld did not start: $(cat "$tmp/turvsqld.err")"
  sleep 0.05
done
printf 'WORKSTATION.{\r\nINSTALL.ENDPOINT1=127.0.0.1:%s\r\nINSTALL.GUESTLOGIN=guest\r\nINSTALL.GUESTPASSWORD=%s\r\nINSTALL.{\r\n}\r\n}' \
  "$port" "$guest" >"$tmp/workstation.ink"
export BRENMOOR_WS_INSTALL=$tmp/workstation.ink
step "turvsqld serves the demo data on 127.0.0.1:$port"

# 2. The update stand-in with a signed build of the workstation.
"$src/testing/launcher/standin/make_test_pki.sh" "$tmp/pki"
cp "$build/workstation/Brenmoor.exe" "$tmp/served.bin"
"$src/scripts/sign_exe.sh" "$tmp/pki/sign.key" "$tmp/served.bin"
upd_password=upd-$RANDOM$RANDOM
cat >"$tmp/standin.json" <<EOF
{"log": "$tmp/standin.log", "login": "supplier", "password": "$upd_password",
 "application": "Brenmoor.exe", "version": "003", "exe": "$tmp/served.bin",
 "endpoints": [{"mode": "normal", "cert": "$tmp/pki/localhost.pem", "key": "$tmp/pki/localhost.key"}]}
EOF
mkfifo "$tmp/standin.in"
/usr/bin/python3 "$src/testing/launcher/standin/update_standin.py" "$tmp/standin.json" <"$tmp/standin.in" >"$tmp/standin.out" \
  2>"$tmp/standin.err" &
pids+=($!)
exec 3>"$tmp/standin.in"  # the stand-in runs until this closes
for _ in $(seq 200); do [[ -s $tmp/standin.out ]] && break; sleep 0.05; done
upd_port=$(tr -dc '0-9' <"$tmp/standin.out")
[[ -n $upd_port ]] || fail "the update stand-in did not start: $(cat "$tmp/standin.err")"
step "the update stand-in serves the signed build on localhost:$upd_port"

# 3. The launcher beside an old workstation. The sanitizer build it fetches is
# large and may crawl when every test runs at once; a failed update waits on a
# box no one answers, so the transfer's time-out is the test's hang bound.
app=$tmp/app
mkdir -p "$app"
cp "$build/launcher/app/brenmoor-launcher" "$app/"
printf '#!/bin/sh\nexit 0\n' >"$app/Brenmoor.exe"
chmod 700 "$app/Brenmoor.exe"
cat >"$tmp/launcher.ini" <<EOF
[UPDATE]
PRIMARY=https://localhost:$upd_port/
FALLBACK=https://localhost:$(free_port)/
LOGIN=supplier
PASSWORD=$upd_password
CAFILE=$tmp/pki/ca.pem
SIGNKEYS=$tmp/pki/sign.pub
MAXREPLY=$((512 << 20))
TOTALMS=1200000
EOF
BRENMOOR_LAUNCHER_CONF=$tmp/launcher.ini "$app/brenmoor-launcher" >"$tmp/launcher.out" 2>&1 ||
  fail "the launcher: $(cat "$tmp/launcher.out")"
cmp -s "$app/Brenmoor.exe" "$tmp/served.bin" || fail "the workstation was not replaced by the served build"
[[ -x $app/Brenmoor.exe ]] || fail "the replaced workstation is not executable"
started=""
for _ in $(seq 400); do
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/exe" 2>/dev/null) == "$app/Brenmoor.exe" ]] && started=${p#/proc/} && break
  done
  [[ -n $started ]] && break
  sleep 0.05
done
[[ -n $started ]] || fail "the launcher did not start the workstation"
cmp -s "/proc/$started/exe" "$tmp/served.bin" || fail "the started process is not the served build"
kill -KILL "$started" 2>/dev/null || true
step "the launcher put the signed build in place and started it (pid $started)"

# 4. The workstation's windows, worked by keys alone under a window manager on
# a 1920 x 1080 screen, then on each other size. Each size has an X server
# and openbox of its own (testing/xdesk.py), which stop when their input closes.
# Qt's X11 platform leaves a D-Bus block behind at exit.
printf 'leak:libdbus-1.so\n' >"$tmp/lsan.supp"
drive() {  # WIDTHxHEIGHT, then the driver's own settings
  local size=$1 display
  shift
  mkdir -p "$tmp/desk-$size" "$artifacts/$size"
  coproc DESK { exec /usr/bin/python3 "$src/testing/xdesk.py" "${size%x*}" "${size#*x}" "$tmp/desk-$size" 2>&1; }
  local desk_pid=$DESK_PID
  read -r -u "${DESK[0]}" display || fail "no desktop of $size"
  [[ $display == :* ]] || fail "no desktop of $size: $display"
  env "$@" DISPLAY="$display" QT_QPA_PLATFORM=xcb LSAN_OPTIONS="suppressions=$tmp/lsan.supp" \
    E2E_LOGIN=supplier1 E2E_PASSWORD="$password" E2E_OUT="$artifacts/$size" "$build/workstation/brenmoor-guidriver" ||
    fail "the driver reported failed checks on a $size screen"
  exec {DESK[1]}>&-
  wait "$desk_pid" || true
}
drive 1920x1080
step "the day worked by keys on a 1920x1080 screen"
for size in 1280x800 1366x768 1600x1000; do
  drive "$size" E2E_PICTURES_ONLY=1
  step "every window checked and pictured by keys on a $size screen"
done
# The readers come with the distribution's own Python (scripts/setup.sh).
/usr/bin/python3 - "$artifacts" "$tmp/demo.db" <<'EOF'
import sqlite3, sys
from dbfread import DBF
from openpyxl import load_workbook
top = sys.argv[1]
out = f"{top}/1920x1080"
# The order numbers, row by row: what the database holds for the supplier in
# the window's order (newest first), what the grid showed, what each export holds.
lines = dict(line.split(maxsplit=1) for line in open(f"{out}/expected.txt").read().splitlines())
grid = [int(k) for k in lines["NUMORD"].split()]
db = sqlite3.connect(f"file:{sys.argv[2]}?mode=ro", uri=True)
want = [k for (k,) in db.execute("select NUMORD from LISTHEADORDBas where pSELID = ? order by Kyy desc",
                                 (int(lines["selid"]),))]
assert len(want) > 1, f"the supplier has {len(want)} orders in the database"
assert grid == want, f"the grid showed the orders {grid}, the database holds {want}"
dbf = [r["NUMORD"] for r in DBF(f"{out}/orders.dbf", encoding="cp866")]
assert dbf == want, f"the DBF holds the orders {dbf}, the grid showed {want}"
sheet = load_workbook(f"{out}/orders.xlsx").active
data = [r for r in sheet.iter_rows(values_only=True) if any(v is not None for v in r)]
column = [str(v).upper() for v in data[0]].index("NUMORD")
xlsx = [r[column] for r in data[1:]]
# The spreadsheet route writes the last record first.
assert xlsx == want[::-1], f"the XLSX holds the orders {xlsx}, the grid showed {want} (last first)"
# The INN typed into the buyer's card and saved by keys is what the database holds.
stored = db.execute("select SLULINN from LISTCLTSELBas where Kyy = ?", (int(lines["buyer"]),)).fetchone()
assert stored and stored[0].strip() == lines["inn"], f"the buyer {lines['buyer']} holds the INN {stored}, typed {lines['inn']}"
rows = len(want)
# Each picture shows its own state (the driver checked what is on top and
# what its grid shows before taking it): no two of a screen are the same picture.
names = ["main", "orders", "invoices", "refusals", "pricelists", "buyers", "card-new", "card-buyer1"]
names += [f"buyers-{page}" for page in ("TSPRL", "TSORD", "TSINV", "TSREF")]
for size in ("1920x1080", "1280x800", "1366x768", "1600x1000"):
    seen = {}
    for name in names + (["orders-filtered"] if size == "1920x1080" else []):
        with open(f"{top}/{size}/{name}.png", "rb") as f:
            data = f.read()
        assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{size}/{name}.png is not a PNG"
        assert data not in seen, f"{size}/{name}.png is the same picture as {seen.get(data)}.png"
        seen[data] = name
print(f"e2e: the grid and both exports hold the database's {rows} orders, each once, in order; pictures in {top}")
EOF
step "passed"
