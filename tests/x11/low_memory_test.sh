#!/usr/bin/env bash
# Short of memory: started with 16 to 40 MB of address space in 1 MB steps,
# and in 16 KB steps over the 256 KB above the least the loader needs (where
# Xlib's and the program's own allocations fail), every start ends within
# 10 s, with 0 once shown and closed, or with 1 and its report; never a
# hang or an abort. Then, running with hardly any room
# left, a maximised window finds no memory for its picture: the error box
# says so (not a silent blank window) and nothing else is said (no X
# error), and the program goes on and closes with 0.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1
caption=$(basename "$strelka")

managed() { [ "$("$XPROBE" props "$1" WM_STATE 2>/dev/null)" = "WM_STATE WM_STATE 1" ]; }
# Starts the program with KB of address space and sees it to its end; sets
# `code`.
start_in() {
  local kb=$1 box window
  start_program bash -c "ulimit -v $kb; exec '$strelka'"
  settled() {
    ! kill -0 "$program" 2>/dev/null || [ -n "$(windows_named Form1)$(windows_named "Application Error")" ]
  }
  poll 10000 settled || fail "$kb KB: neither a window nor an end within 10 s: $(cat "$work/stderr")"
  box=$(windows_named "Application Error")
  if [ -n "$box" ]; then
    poll 10000 managed "$box" || fail "$kb KB: the box is not managed"
    dismiss "$box"
  fi
  window=$(windows_named Form1)
  if [ -n "$window" ]; then
    poll 10000 managed "$window" || fail "$kb KB: the window is not managed"
    wmctrl -c Form1
  fi
  wait_exit 10000
  case "$code" in
    0) [ -z "$box" ] || fail "$kb KB: exit code 0 after a start-up box" ;;
    1) [ "$(grep -c '^Application Error: ' "$work/stderr")" = 1 ] || fail "$kb KB: exit 1 with: $(cat "$work/stderr")" ;;
    127) grep -q 'error while loading shared libraries' "$work/stderr" && [ "$kb" -lt 16384 ] ||
      fail "$kb KB: exit code 127: $(cat "$work/stderr")" ;;
    *) fail "$kb KB: exit code $code: $(cat "$work/stderr")" ;;
  esac
}

start_desktop
outcomes=""
for ((mb = 16; mb <= 40; ++mb)); do
  start_in $((mb * 1024))
  outcomes="$outcomes $mb:$code"
done
echo "exit codes by MB of address space:$outcomes"
least=4096
while start_in "$least" && [ "$code" = 127 ]; do least=$((least + 256)); done
outcomes=""
for ((kb = least - 256; kb <= least; kb += 16)); do
  start_in "$kb"
  outcomes="$outcomes $kb:$code"
done
echo "exit codes by KB, at the edge:$outcomes"

start_program "$strelka"
client=$(wait_window)
sleep 0.5
size_kb=$(awk '/^VmSize:/ {print $2}' "/proc/$program/status")
prlimit --pid "$program" --as=$(((size_kb + 1024) * 1024)):
wmctrl -r Form1 -b add,maximized_vert,maximized_horz
dismiss "$(wait_named "$caption")"
# The box's line, and nothing else: no X error from a picture that could
# not be had.
grep -q "^$caption: Out of memory$" "$work/stderr" && ! grep -qv "^$caption: Out of memory$" "$work/stderr" ||
  fail "standard error: $(cat "$work/stderr")"
prlimit --pid "$program" --as=unlimited:
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after the box and a close"
echo "low memory test passed"
