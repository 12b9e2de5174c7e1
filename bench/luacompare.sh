#!/usr/bin/env bash
# A cold settings load against Lua 5.4's load, each in fresh processes taking turns.
#   bench/luacompare.sh [rounds]      (default 5)
#   BENCH=other/build/bench/wyx_bench bench/luacompare.sh   (another build's program)
# Our side is one scan of the generated 10 MB settings text in a fresh process
# (wyx_bench's BM_ScanWyxCold); Lua's is `load` of a Lua text of the same size
# and line shape (ten CR LF lines per item: a table of properties, a string with
# braces, comments, a nested table). Prints the best time and the peak resident
# memory of each side and their ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) == 0 ]] && scripts/setup.sh
bench=${BENCH:-build/release/bench/wyx_bench}
if [[ -z ${BENCH:-} ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release --target wyx_bench >/dev/null
fi

dir=$(mktemp -d /tmp/luacompare-XXXXXX)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir/text.lua" <<'PY'
import sys
out, size, i = [], 0, 0
while size < 10 << 20:
    item = ("Edit%d = {\r\n  Left=%d,\r\n  Color=0x00B8B8B0,\r\n"
            "  Caption=\"Text; with {braces} and \\\\ \", --[[a comment]]\r\n"
            "  Font={\r\n    Style={\"fsBold\",\"fsItalic\"}, Size=12,\r\n  },\r\n"
            "  Grid={Left = 1, Top = 2}, -- end\r\n}\r\n-- SECTION.\r\n") % (i, i % 800)
    out.append(item)
    size += len(item)
    i += 1
open(sys.argv[1], "w", newline="").write("".join(out))
PY
cat >"$dir/load.lua" <<'LUA'
local f = assert(io.open(arg[1], "rb"))
local text = f:read("a")
f:close()
local t0 = os.clock()
assert(load(text))
io.write(string.format("%.1f\n", (os.clock() - t0) * 1000))
LUA

best() { sort -g | head -1; }
ours_ms=() ours_kb=() lua_ms=() lua_kb=()
for ((r = 0; r < ${1:-5}; r++)); do
  /usr/bin/time -f "%M" -o "$dir/ours.mem" "$bench" --benchmark_filter='^BM_ScanWyxCold' \
    --benchmark_format=csv 2>/dev/null | awk -F, '/BM_ScanWyxCold/ {print $4}' >>"$dir/ours.ms"
  cat "$dir/ours.mem" >>"$dir/ours.kb"
  /usr/bin/time -f "%M" -o "$dir/lua.mem" lua5.4 "$dir/load.lua" "$dir/text.lua" >>"$dir/lua.ms"
  cat "$dir/lua.mem" >>"$dir/lua.kb"
done
o=$(best <"$dir/ours.ms") l=$(best <"$dir/lua.ms")
om=$(best <"$dir/ours.kb") lm=$(best <"$dir/lua.kb")
printf '%-50s %10s %10s %8s\n' "cold load of a 10 MB text (best of ${1:-5})" ours "Lua 5.4" ratio
printf '%-50s %10.0f %10.0f %8.2f\n' "CPU ms (ratio above 1: ours is faster)" "$o" "$l" "$(echo "$l / $o" | bc -l)"
printf '%-50s %10.1f %10.1f %8.2f\n' "peak resident MB (ratio: ours / Lua's)" "$(echo "$om / 1024" | bc -l)" \
  "$(echo "$lm / 1024" | bc -l)" "$(echo "$om / $lm" | bc -l)"
