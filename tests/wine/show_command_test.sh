#!/usr/bin/env bash
# The show command the program is started with is honoured: maximised, or
# minimised (iconic) until the user restores it.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
strelka=$1
unix_path=$(readlink -f "$strelka")

start_desktop
start_wineserver

start_program wine start /wait /max /unix "$unix_path"
window=$(wait_named Form1)
poll "$hang_ms" sh -c "xprop -id $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised"
full_screen() { [ "$(geometry "$window")" = "0 0 1280 1024" ]; }
poll "$hang_ms" full_screen || fail "maximised window at $(geometry "$window")"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"

start_program wine start /wait /min /unix "$unix_path"
window=$(wait_named Form1 all)
poll "$hang_ms" sh -c "xprop -id $window WM_STATE | grep -q Iconic" || fail "not minimised: $(xprop -id "$window" WM_STATE)"
wmctrl -a Form1
poll "$hang_ms" sh -c "xwininfo -id $window | grep -q IsViewable" || fail "not restored"
# Where a window first mapped iconic comes back is openbox's choice under
# Wine; its size is the program's.
read -r _ _ w h < <(geometry "$window")
[ "$w $h" = "477 325" ] || fail "restored window is ${w}x$h"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
echo "Windows show command test passed"
