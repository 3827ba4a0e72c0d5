# A private X display with a real window manager, and finding the program's
# windows there (through the probe, XPROBE). Needs base.sh.
: "${XPROBE:?the X11 probe (tests/support/xprobe/), as XPROBE}"

xvfb_pid=""
at_exit+=('[ -z "$xvfb_pid" ] || stop_display TERM')

# A display of our own on a free number (screen depth DEPTH, 24 by default,
# and size SIZE, 1280x1024 by default), and openbox on it (with the
# configuration file OPENBOX_CONFIG, if set).
# Under load openbox now and then fails to open a fresh display that other
# clients open before and after (about 1 start in 100, 8 at a time on two
# CPUs): then the desktop is started again.
start_desktop() {
  local attempt
  for attempt in 1 2 3 4 5; do
    start_display "${1:-24}" "${2:-1280x1024}"
    if [ "${DESKTOP_WM:-openbox}" = openbox ]; then
      openbox --sm-disable ${OPENBOX_CONFIG:+--config-file "$OPENBOX_CONFIG"} >"$work/openbox.log" 2>&1 &
    else
      "$DESKTOP_WM" >"$work/openbox.log" 2>&1 &
    fi
    openbox_pid=$!
    started+=($openbox_pid)
    if poll "$hang_ms" sh -c "'$XPROBE' props root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q WINDOW ||
        ! kill -0 $openbox_pid 2>/dev/null" && kill -0 "$openbox_pid" 2>/dev/null; then
      wait_managing
      return 0
    fi
    echo "desktop attempt $attempt on $DISPLAY failed (Xvfb $(kill -0 "$xvfb_pid" 2>/dev/null && echo running ||
      echo ended)): $(cat "$work/openbox.log")" >&2
    stop_desktop
  done
  fail "openbox did not start"
}

# Ends the desktop's window manager and X server.
stop_desktop() {
  kill "$openbox_pid" 2>/dev/null || true
  wait "$openbox_pid" 2>/dev/null || true
  stop_display TERM
}

# X servers start and end one at a time across the machine: one that starts
# while another ends can take the ending one's display number, and its first
# client then reaches the old server. Taken with take_display_lock, given
# back with give_display_lock. Taken again while held (a test ended while
# it starts a server: its clean-up stops that server) it is the same lock,
# not a second one waiting for the first. It only orders the starts: one
# that waits for long goes ahead.
display_lock_held=0
take_display_lock() {
  if [ "$display_lock_held" = 0 ]; then
    # Read only: a lock file another user made is locked as well.
    [ -e /tmp/strelka-xvfb.lock ] || : 2>/dev/null >>/tmp/strelka-xvfb.lock || true
    { exec {display_lock}</tmp/strelka-xvfb.lock; } 2>/dev/null || exec {display_lock}</dev/null
    flock -w 120 "$display_lock" 2>/dev/null || true
  fi
  display_lock_held=$((display_lock_held + 1))
}
give_display_lock() {
  display_lock_held=$((display_lock_held - 1))
  [ "$display_lock_held" -gt 0 ] || exec {display_lock}>&-
}

# Ends the display's X server with SIGNAL and waits until it has gone.
stop_display() {
  [ -n "$xvfb_pid" ] || return 0
  take_display_lock
  kill -s "$1" "$xvfb_pid" 2>/dev/null || true
  local until=$(($(now_ms) + 10000))
  while kill -0 "$xvfb_pid" 2>/dev/null && [ "$(now_ms)" -lt "$until" ]; do sleep 0.02; done
  kill -KILL "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  give_display_lock
}

# Xvfb servers started at the same moment sometimes come up with a display
# no client can open: they start one at a time (the lock above), and one
# that does not answer its first client is started again. Sets xvfb_pid.
# XVFB_ARGS: more of Xvfb's arguments (other screens, extensions left out).
start_display() {
  local depth=$1 size=${2:-1280x1024} attempt xvfb
  for attempt in 1 2 3 4 5; do
    take_display_lock
    : >"$work/display"
    # -noreset: a server whose last client leaves (the check below) starts
    # afresh, refusing connections meanwhile.
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -screen 0 "${size}x$depth" ${XVFB_ARGS:-} -nolisten tcp -noreset 3>"$work/display" {display_lock}>&- \
      >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    if poll "$hang_ms" sh -c "test -s '$work/display' || ! kill -0 $xvfb 2>/dev/null" && [ -s "$work/display" ] &&
      DISPLAY=":$(head -n1 "$work/display")" timeout 20 "$XPROBE" ping >/dev/null 2>&1; then
      give_display_lock
      xvfb_pid=$xvfb
      export DISPLAY=":$(head -n1 "$work/display")"
      return 0
    fi
    give_display_lock
    echo "Xvfb attempt $attempt failed: $(cat "$work/xvfb.log")" >&2
    kill -KILL "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
  fail "Xvfb did not start"
}

# The window manager's check property comes before it is ready to manage
# new windows, and a window mapped in its first moments can be left
# unmanaged for good: so wait until its loop answers (the probe's window
# managed, then let go).
wait_managing() {
  "$XPROBE" wm-ready || fail "the window manager manages no window"
}

# The map state of each of the program's windows, shown or not, and what
# the window manager has made of it: for a window that never shows.
window_states() {
  local window
  for window in $("$XPROBE" find pid "$program" all 2>/dev/null); do
    echo "$window: $("$XPROBE" props "$window" WM_STATE _NET_WM_STATE 2>/dev/null | tr '\n' ' ')"
  done
}

# The program's shown top-level client window.
find_window() {
  "$XPROBE" find pid "$program" 2>/dev/null | head -n1
}

wait_window() {
  poll "$hang_ms" sh -c "[ -n \"\$('$XPROBE' find pid $program 2>/dev/null)\" ] || ! kill -0 $program 2>/dev/null"
  [ -n "$(find_window)" ] || fail "no window appeared ($(kill -0 "$program" 2>/dev/null && echo running ||
    echo "the program ended"): $(cat "$work/stderr")); its windows: $(window_states)"
  find_window
}

# The shown windows with exactly this name (with "all", hidden and minimised
# ones too).
windows_named() {
  "$XPROBE" find name "$1" ${2:+all}
}
export -f windows_named

# The first window with exactly this name, once there is one ("all": shown
# or not).
wait_named() {
  "$XPROBE" wait name "$1" ${2:+all} || fail "no window named $1"
}

# Dismisses a message box with its default button.
dismiss() {
  "$XPROBE" key "$1" Return
}

# "X Y WIDTH HEIGHT" of a window, and of its window manager's frame, in
# screen pixels, its X border included (fluxbox draws the frame's edge as
# one).
geometry() { "$XPROBE" geometry "$1"; }
frame_geometry() { "$XPROBE" frame "$1"; }
export -f geometry frame_geometry
