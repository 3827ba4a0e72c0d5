#!/usr/bin/env bash
# What other clients send or set is not believed where only the server or
# the window manager can know: a synthetic ConfigureNotify of 16000 x 16000
# does not size the picture (no gigabyte allocated, the window as it was);
# _NET_FRAME_EXTENTS of -8000 set before any window manager does does not
# resize the window; a synthetic DestroyNotify does not end the program;
# WM_PROTOCOLS other than WM_DELETE_WINDOW (WM_TAKE_FOCUS), or
# WM_DELETE_WINDOW in a format other than 32, is not a close.
# With no window manager, the window stays 477 x 325 at (387, 212) and goes
# on drawing; a real close still ends it with 0.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1

rss_mb() { awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$program/status"; }
as_designed() {
  sleep 0.5
  kill -0 "$program" 2>/dev/null || fail "$1: the program ended: $(cat "$work/stderr")"
  [ "$(geometry "$client")" = "387 212 477 325" ] || fail "$1: the window is at $(geometry "$client")"
  [ "$(rss_mb)" -lt 100 ] || fail "$1: $(rss_mb) MB resident"
  echo "$1: believed nothing ($(rss_mb) MB resident, the window at $(geometry "$client"))"
}

start_display 24
start_program "$strelka"
client=$(wait_window)
"$XPROBE" send-configure "$client" 16000 16000
as_designed "a synthetic ConfigureNotify of 16000 x 16000"
"$XPROBE" set-extents "$client" -8000 -8000 -8000 -8000
as_designed "_NET_FRAME_EXTENTS of -8000 before a window manager's"
"$XPROBE" send-destroy "$client"
as_designed "a synthetic DestroyNotify"
"$XPROBE" protocol "$client" WM_TAKE_FOCUS 32
as_designed "WM_TAKE_FOCUS"
for format in 8 16; do
  "$XPROBE" protocol "$client" WM_DELETE_WINDOW $format
  as_designed "WM_DELETE_WINDOW in format $format"
done
animates "$client" || fail "the window no longer draws"
"$XPROBE" delete "$client"
wait_exit
[ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "exit code $code after a close, standard error: $(cat "$work/stderr")"
echo "other clients test passed"
