#!/usr/bin/env bash
# The window under other window managers than openbox. Where the manager
# frames windows and publishes its borders (openbox, xfwm4, icewm, fluxbox,
# metacity), the frame takes its designed place and size; under i3 (which
# tiles) and twm (which publishes no borders) the window still shows, draws
# and closes with 0. Closing is WM_DELETE_WINDOW, sent as a manager does.
# Usage: window_managers_test.sh STRELKA XCLIENT [MANAGER...]
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1 xclient=$2
shift 2
[ $# -gt 0 ] || set -- openbox xfwm4 icewm fluxbox metacity i3 twm

export HOME=$work  # the managers write their settings there
# No settings service to ask: a D-Bus activation that never answers would
# hold metacity and xfwm4 for its whole time-out on a busy machine.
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

for manager in "$@"; do
  start_display 24
  # shellcheck disable=SC2046
  $(command_of "$manager") >"$work/$manager.log" 2>&1 &
  manager_pid=$!
  started+=($manager_pid)
  wait_managing
  echo "$manager manages windows ($(date +%T))"
  start_program "$strelka"
  client=$(wait_window)
  case $manager in
    i3 | twm) ;;
    *)
      frame=$(frame_of "$client")
      placed() { [ "$(geometry "$frame")" = "387 212 477 325" ]; }
      poll "$hang_ms" placed || fail "$manager: the frame is at $(geometry "$frame"), not 387 212 477 325"
      ;;
  esac
  hand_drawn() { client_pixels "$client" "$work/pixels" && grep -q ' 255 0 0$' "$work/pixels"; }
  poll "$hang_ms" hand_drawn || fail "$manager: no hand drawn"
  seen=$(case $manager in i3 | twm) echo "shown and drawn" ;; *) echo "frame at $(geometry "$frame")" ;; esac)
  "$xclient" delete "$client"
  wait_exit
  [ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "$manager: exit code $code, standard error: $(cat "$work/stderr")"
  echo "$manager: $seen, closed with 0 ($(date +%T))"
  # A manager may take its time over SIGTERM (fluxbox under load): its
  # display going ends it too, and a bounded wait ends the rest.
  kill "$manager_pid" 2>/dev/null || true
  stop_display TERM
  poll 10000 sh -c "! kill -0 $manager_pid 2>/dev/null" || kill -KILL "$manager_pid" 2>/dev/null || true
  wait "$manager_pid" 2>/dev/null || true
done
echo "window managers test passed"
