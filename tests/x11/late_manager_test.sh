#!/usr/bin/env bash
# A window manager that publishes its borders arriving late (twm, which
# publishes none, replaced by openbox): a window left alone takes its
# designed frame then; one the user resized or moved meanwhile keeps the
# user's size and place.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1
export HOME=$work

for done_by_user in nothing resized moved; do
  start_display 24
  twm >"$work/twm.log" 2>&1 &
  twm_pid=$!
  started+=($twm_pid)
  wait_managing
  start_program "$strelka"
  client=$(wait_window)
  poll "$hang_ms" hand_drawn "$client" || fail "under twm: no hand drawn"
  case $done_by_user in
    resized) xdotool windowsize "$client" 700 500 ;;
    moved) xdotool windowmove "$client" 100 120 ;;
  esac
  sleep 0.5
  read -r _ _ width height < <(geometry "$client")
  read -r frame_x frame_y _ _ < <(frame_geometry "$client")
  [ "$done_by_user" != resized ] || [ "$width $height" = "700 500" ] || fail "twm did not resize: ${width}x$height"
  [ "$done_by_user" != moved ] || [ "$frame_x $frame_y" != "387 212" ] || fail "twm did not move the window"

  kill "$twm_pid"
  wait "$twm_pid" 2>/dev/null || true
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox_pid=$!
  started+=($openbox_pid)
  wait_managing
  framed() { "$XPROBE" props "$client" _NET_FRAME_EXTENTS | grep -q CARDINAL; }
  poll "$hang_ms" framed || fail "openbox gave no borders"
  sleep 1
  read -r _ _ now_width now_height < <(geometry "$client")
  read -r now_x now_y _ _ < <(frame_geometry "$client")
  case $done_by_user in
    nothing) [ "$(frame_geometry "$client")" = "387 212 477 325" ] ||
      fail "left alone: the frame is at $(frame_geometry "$client"), not the designed 387 212 477 325" ;;
    resized) [ "$now_width $now_height" = "700 500" ] ||
      fail "resized by the user to 700x500: it is ${now_width}x$now_height once openbox came" ;;
    moved) [ "$now_x $now_y" != "387 212" ] && [ "$now_width $now_height" = "$width $height" ] ||
      fail "moved by the user to $frame_x,$frame_y: the frame is at $(frame_geometry "$client") once openbox came" ;;
  esac
  animates "$client" || fail "$done_by_user: the hands stand still under openbox"
  seen="frame at $(frame_geometry "$client"), ${now_width}x$now_height"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "$done_by_user: exit code $code, standard error: $(cat "$work/stderr")"
  echo "$done_by_user under twm, then openbox: $seen"
  stop_desktop
done
echo "late window manager test passed"
