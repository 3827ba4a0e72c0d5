#!/usr/bin/env bash
# The real program in a real window: frame, title, background, hands, close.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/window.sh"
strelka=$1

start_desktop
start_program "$strelka"
client=$(wait_window)

# The frame reaches its designed place and size once the borders are known;
# once ticks have drawn, the whole picture.
check_main_window "$client"
check_drawn "$client"

# Closing through the window manager ends the program with 0.
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
[ ! -s "$work/stderr" ] || fail "wrote to standard error: $(cat "$work/stderr")"
echo "window test passed"
