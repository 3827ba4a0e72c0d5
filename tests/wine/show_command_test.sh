#!/usr/bin/env bash
# The show command the program is started with is honoured: maximised, or
# minimised (only the application's taskbar entry, minimised) until the user
# restores it; then the window comes in its designed place and size.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
strelka=$1
unix_path=$(readlink -f "$strelka")
title=$(basename "$strelka" .exe)

start_desktop
start_wineserver

start_program wine start /wait /max /unix "$unix_path"
window=$(wait_named Form1)
poll "$hang_ms" sh -c "'$XPROBE' props $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised"
full_screen() { [ "$(geometry "$window")" = "0 0 1280 1024" ]; }
poll "$hang_ms" full_screen || fail "maximised window at $(geometry "$window")"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"

start_program wine start /wait /min /unix "$unix_path"
application=$(wait_named "$title" all)
iconic() { [ "$("$XPROBE" props "$application" WM_STATE)" = "WM_STATE WM_STATE 3" ]; }
poll "$hang_ms" iconic || fail "not minimised: $("$XPROBE" props "$application" WM_STATE)"
[ -z "$(windows_named Form1)" ] || fail "the window shows while the application is minimised"
wmctrl -F -a "$title"
window=$(wait_named Form1)
placed() { [ "$(geometry "$window")" = "387 212 477 325" ]; }
poll "$hang_ms" placed || fail "restored window at $(geometry "$window")"

# Minimised by the user, the application goes to its taskbar entry, and
# comes back as it was.
xdotool windowminimize "$window"
poll "$hang_ms" iconic || fail "the application did not minimise"
poll "$hang_ms" sh -c "[ -z \"\$(windows_named Form1)\" ]" || fail "the window shows while the application is minimised"
wmctrl -F -a "$title"
window=$(wait_named Form1)
poll "$hang_ms" placed || fail "restored window at $(geometry "$window")"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
echo "Windows show command test passed"
