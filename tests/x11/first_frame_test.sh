#!/usr/bin/env bash
# With no window manager (as under twm, or XWayland with no borders
# published), the window's first frame, the one the server draws before the
# program has handled any event or drawn anything, is the button face all
# over (the picture after no tick), not black or what was on the screen; and
# the client is at its designed place and size.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 blank=$2

stopped() { [ "$(awk '{print $3}' "/proc/$program/stat" 2>/dev/null)" = T ]; }

start_display 24
start_program env STRELKA_TEST_STOP_AT_MAP=1 "$strelka_faulty"
poll "$hang_ms" stopped || fail "the program did not stop at its map: $(cat "$work/stderr")"
client=$(wait_window)
XPROBE_SAME_MS=0 shows_exactly "$client" "$blank" "the first frame, the button face all over"
[ "$(geometry "$client")" = "387 212 477 325" ] || fail "the client is at $(geometry "$client")"
kill -CONT "$program"
poll "$hang_ms" hand_drawn "$client" || fail "no hand drawn after the first frame"
echo "first frame test passed"
