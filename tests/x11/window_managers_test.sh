#!/usr/bin/env bash
# The window under other window managers than openbox. Where the manager
# frames windows and publishes its borders (openbox, xfwm4, icewm, fluxbox,
# metacity), the frame takes its designed place and size; under i3 (which
# tiles) and twm (which publishes no borders) the window still shows, draws
# and closes with 0. Closing is WM_DELETE_WINDOW, sent as a manager does.
# Under openbox, the check that a manager is ready is itself checked.
# Usage: window_managers_test.sh STRELKA [MANAGER...]
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1
shift
[ $# -gt 0 ] || set -- openbox xfwm4 icewm fluxbox metacity i3 twm

export HOME=$work  # the managers write their settings there
# No settings service to ask: a D-Bus activation that never answers would
# hold metacity and xfwm4 for its whole time-out on a busy machine. No
# accessibility bus either: its launcher would outlive the session.
export NO_AT_BRIDGE=1
printf 'font pango:monospace 8\n' >"$work/i3.config"
command_of() {
  case $1 in
    openbox) echo "openbox --sm-disable" ;;
    xfwm4) echo "dbus-run-session env GSETTINGS_BACKEND=memory xfwm4 --compositor=off --sm-client-disable" ;;
    metacity) echo "dbus-run-session env GSETTINGS_BACKEND=memory metacity --sm-disable --no-composite" ;;
    i3) echo "i3 -c $work/i3.config" ;;
    *) echo "$1" ;;
  esac
}

# Ends the manager. Under a session bus it is the bus runner's child: that
# one ends, and the runner then ends its bus and what the bus started
# (ending the runner itself would leave them running).
end_manager() {
  local pid=$1 manager=$2 child
  case $(command_of "$manager") in
    dbus-run-session*)
      for child in $(pgrep -P "$pid"); do
        [ "$(cat "/proc/$child/comm" 2>/dev/null)" = dbus-daemon ] || kill "$child" 2>/dev/null || true
      done
      ;;
    *) kill "$pid" 2>/dev/null || true ;;
  esac
}

# Readiness is proven, not assumed: the probe's check must fail where no
# manager runs and where its loop does not answer (stopped).
not_ready() { ! XPROBE_WAIT_MS=2000 "$XPROBE" wm-ready 2>/dev/null; }

for manager in "$@"; do
  start_display 24
  [ "$manager" != openbox ] || not_ready || fail "the window manager check passed with no window manager"
  # shellcheck disable=SC2046
  $(command_of "$manager") >"$work/$manager.log" 2>&1 &
  manager_pid=$!
  started+=($manager_pid)
  wait_managing
  if [ "$manager" = openbox ]; then
    kill -STOP "$manager_pid"
    not_ready || { kill -CONT "$manager_pid"; fail "the window manager check passed with $manager stopped"; }
    kill -CONT "$manager_pid"
    wait_managing
  fi
  echo "$manager manages windows ($(date +%T))"
  start_program "$strelka"
  client=$(wait_window)
  case $manager in
    i3 | twm) ;;
    *)
      placed() { [ "$(frame_geometry "$client")" = "387 212 477 325" ]; }
      poll "$hang_ms" placed || fail "$manager: the frame is at $(frame_geometry "$client"), not 387 212 477 325"
      ;;
  esac
  poll "$hang_ms" hand_drawn "$client" || fail "$manager: no hand drawn"
  seen=$(case $manager in i3 | twm) echo "shown and drawn" ;; *) echo "frame at $(frame_geometry "$client")" ;; esac)
  "$XPROBE" delete "$client"
  wait_exit
  [ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "$manager: exit code $code, standard error: $(cat "$work/stderr")"
  echo "$manager: $seen, closed with 0 ($(date +%T))"
  # A manager may take its time over SIGTERM (fluxbox under load): a
  # bounded wait, then its display going ends it too, and then SIGKILL.
  end_manager "$manager_pid" "$manager"
  poll 10000 sh -c "! kill -0 $manager_pid 2>/dev/null" || true
  stop_display TERM
  poll 10000 sh -c "! kill -0 $manager_pid 2>/dev/null" || kill -KILL "$manager_pid" 2>/dev/null || true
  wait "$manager_pid" 2>/dev/null || true
done
echo "window managers test passed"
