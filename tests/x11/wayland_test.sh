#!/usr/bin/env bash
# Under a Wayland desktop, through Xwayland: weston's headless compositor
# with its X window manager. The window shows and animates; a close ends the
# program with 0 and nothing said; the compositor ending (it destroys the X
# windows before the connection drops) is a lost display: exit 1 and the
# one line, not a close.
# The compositor meets no other X server (weston's Xwayland would pick a
# display one of them holds): the reaper gives the test a network and a
# folder of X sockets of its own.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1

export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston_pid=""
# A compositor of its own, and the display number its Xwayland listens on
# (taken with the display lock, as an X server's).
start_compositor() {
  : >"$work/weston.log"
  take_display_lock
  weston --backend=headless-backend.so --xwayland --socket="strelka-$BASHPID" --idle-time=0 \
    --log="$work/weston.log" {display_lock}>&- >"$work/weston.out" 2>&1 &
  weston_pid=$!
  started+=("$weston_pid")
  listening() { grep -q 'xserver listening on display' "$work/weston.log" || ! kill -0 "$weston_pid" 2>/dev/null; }
  poll "$hang_ms" listening
  give_display_lock
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
  [ -n "$DISPLAY" ] || fail "weston did not start: $(tail -n 5 "$work/weston.log")"
  export DISPLAY
  wait_managing
}
stop_compositor() {
  kill "$weston_pid" 2>/dev/null || true
  poll 10000 sh -c "! kill -0 $weston_pid 2>/dev/null" || kill -KILL "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
}

start_compositor
start_program "$strelka"
client=$(wait_window)
poll "$hang_ms" hand_drawn "$client" || fail "no hand drawn"
animates "$client" || fail "the window does not animate"
"$XPROBE" delete "$client"
wait_exit
[ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "closed: exit code $code, standard error: $(cat "$work/stderr")"
echo "shown under weston, animated, closed with 0"

start_program "$strelka"
wait_window >/dev/null
stop_compositor
wait_exit 10000
[ "$code" = 1 ] || fail "the compositor ended: exit code $code, standard error: $(cat "$work/stderr")"
[ "$(cat "$work/stderr")" = "$(basename "$strelka"): Lost the connection to the display $DISPLAY" ] ||
  fail "the compositor ended: standard error: $(cat "$work/stderr")"
echo "the compositor ended: exit 1, $(cat "$work/stderr")"
echo "wayland test passed"
