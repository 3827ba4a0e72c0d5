#!/usr/bin/env bash
# The real program in a real window: frame, title, background, hands, close.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1

start_desktop
start_program "$strelka"
client=$(wait_window)

# The frame reaches its designed place and size once the borders are known.
frame=$(frame_of "$client")
placed() { [ "$(geometry "$frame")" = "387 212 477 325" ]; }
poll "$hang_ms" placed || fail "frame is at $(geometry "$frame"), not 387 212 477 325"
xprop -id "$client" WM_NAME | grep -q '= "Form1"$' || fail "title: $(xprop -id "$client" WM_NAME)"
xprop -id "$client" WM_CLASS | grep -q '"strelka", "strelka"' || fail "class: $(xprop -id "$client" WM_CLASS)"
xprop -id "$client" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 icon on the window"
xprop -id "$client" WM_NORMAL_HINTS | grep -q 'maximum size' && fail "the window is not sizeable"

# Once ticks have drawn, the whole picture.
hand_drawn() { client_pixels "$client" "$work/pixels" && grep -q ' 255 0 0$' "$work/pixels"; }
poll "$hang_ms" hand_drawn || fail "no hand drawn"
sleep 1
client_pixels "$client" "$work/pixels"
check_picture "$work/pixels" "240 240 240"

# Closing through the window manager ends the program with 0.
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
[ ! -s "$work/stderr" ] || fail "wrote to standard error: $(cat "$work/stderr")"
echo "window test passed"
