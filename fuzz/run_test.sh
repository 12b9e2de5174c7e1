#!/usr/bin/env bash
# How fuzz/run.sh judges a run, with a stand-in for the target that prints a
# given report and fails: leaks allocated wholly inside system libraries are
# the system's and the run passes (the input written for the report is not
# kept); a leak with a frame of ours, any other error beside such a leak, and
# a deadly signal outside the leak check fail it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/seeds" && echo seed >"$tmp/seeds/one"

# The stand-in prints $tmp/report with its folder of findings put for WORK/,
# writes the inputs the report says it wrote, and fails, as a sanitizer's
# report makes libFuzzer fail.
cat >"$tmp/target" <<'TARGET'
#!/usr/bin/env bash
for a; do [[ $a == -artifact_prefix=* ]] && work=${a#-artifact_prefix=}; done
sed "s|WORK/|$work|g" "$(dirname "$0")/report" | tee "$work/printed"
sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/printed" | while read -r unit; do : >"$unit"; done
exit 1
TARGET
chmod +x "$tmp/target"

system_leak='==1==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 256 byte(s) in 1 object(s) allocated from:
    #0 0x55 in malloc (/build/fuzz/wusers_fuzz+0x1b5) (BuildId: 8a45)
    #1 0x7f  (/lib/x86_64-linux-gnu/libfontconfig.so.1+0x23431) (BuildId: cdc4)
    #2 0x7f in FcPatternCreate (/usr/lib/x86_64-linux-gnu/libfontconfig.so.1+0x23bfc) (BuildId: cdc4)

SUMMARY: AddressSanitizer: 256 byte(s) leaked in 1 allocation(s).
'
leak_abort='==1== ERROR: libFuzzer: deadly signal
    #9 0x55 in __lsan::HandleLeaks() crtstuff.c
artifact_prefix='"'"'WORK/'"'"'; Test unit written to WORK/crash-0
'
ours_frame='    #3 0x55 in TWForm::Show() /src/toolkit/core/wform.cpp:12:3'
asan_error='==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020'
other_abort='==1== ERROR: libFuzzer: deadly signal
    #4 0x7f in abort stdlib/abort.c:79:7
artifact_prefix='"'"'WORK/'"'"'; Test unit written to WORK/crash-0
'

failures=0
judge() {  # judge NAME WANT(pass|fail) REPORT
  printf '%s\n' "$3" >"$tmp/report"
  rm -rf "$tmp/work"
  local got=pass
  "$here/run.sh" "$tmp/target" "$tmp/seeds" "$tmp/work" runs 1 >"$tmp/out" 2>&1 || got=fail
  if [[ $got != "$2" ]]; then
    echo "run_test: $1: the run was judged $got, not $2"; cat "$tmp/out"; failures=$((failures + 1))
  elif [[ $got == pass && -e $tmp/work/crash-0 ]]; then
    echo "run_test: $1: the input written for the system's leak was kept"; failures=$((failures + 1))
  fi
}
judge "a system library's leak" pass "$system_leak"
judge "a system library's leak ending in the leak check's abort" pass "$system_leak$leak_abort"
judge "a leak with a frame of ours" fail "${system_leak/    #2 /$ours_frame
    #2 }"
judge "an error beside a system library's leak" fail "$asan_error
$system_leak"
judge "a system library's leak and an abort outside the leak check" fail "$system_leak$other_abort"
judge "a leak in a module of unknown name" fail "${system_leak/(\/lib\/x86_64-linux-gnu\/libfontconfig.so.1+0x23431)/(<unknown module>)}"
exit $((failures > 0))
