#!/usr/bin/env bash
# With no window manager (as under twm, or XWayland with no borders
# published), the window shows the button face from its first frame, not
# black while the program waits for borders that never come.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1

start_display 24
start_program "$strelka"
client=$(wait_window)
client_pixels "$client" "$work/pixels"
check_picture "$work/pixels" "240 240 240" first
[ "$(geometry "$client")" = "387 212 477 325" ] || fail "the client is at $(geometry "$client")"
echo "first frame test passed"
