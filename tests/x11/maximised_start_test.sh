#!/usr/bin/env bash
# Started maximised by the desktop (an openbox rule, and a desktop that
# grants every resize), the window stays maximised: the frame fills the
# screen and the hands are drawn. Started
# minimised (iconic), it stays minimised, and closes with 0.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1

rule() {
  cat >"$work/rc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications><application class="strelka">$1</application></applications>
</openbox_config>
XML
}

rule '<maximized>yes</maximized>'
OPENBOX_CONFIG=$work/rc.xml start_desktop
start_program "$strelka"
client=$(wait_window)
maximised() { "$XPROBE" props "$client" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
poll "$hang_ms" maximised || fail "not maximised: $("$XPROBE" props "$client" _NET_WM_STATE)"
full_screen() { read -r x y w h < <(frame_geometry "$client") && [ "$w $h" = "1280 1024" ]; }
poll "$hang_ms" full_screen || fail "maximised frame is ${w}x${h} at $x,$y"
read -r x y _ _ < <(geometry "$client")
poll "$hang_ms" hand_drawn "root:$x,$y,300,300" || fail "no hand drawn"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
stop_desktop

# The same under desktops that grant a maximised window's own resize
# (openbox ignores it): the program must not ask for its designed size,
# whether the borders come before the new size with the state maximised
# (only the state tells), or after it with no state (a tiling desktop: only
# the new size tells), or the size and state first.
for order in "" state-first tiling; do
  start_display 24
  "$XPROBE" maximising-wm $order 2>"$work/wm.log" &
  wm=$!
  started+=($wm)
  wait_managing
  start_program "$strelka"
  client=$(wait_window)
  poll "$hang_ms" sh -c "'$XPROBE' props $client _NET_FRAME_EXTENTS | grep -q CARDINAL" || fail "no borders told"
  sleep 1
  [ "$(geometry "$client")" = "0 0 1280 1024" ] ||
    fail "maximised by a desktop that grants resizes (${order:-size and state first}): the window is at $(geometry "$client"), not 0 0 1280 1024"
  poll "$hang_ms" hand_drawn "root:0,0,300,300" || fail "maximised by a desktop that grants resizes (${order:-size and state first}): no hand drawn"
  "$XPROBE" delete "$client"
  wait_exit
  [ "$code" = 0 ] || fail "exit code $code under the maximising desktop (${order:-size and state first})"
  kill "$wm"
  wait "$wm" 2>/dev/null || true
  stop_display TERM
done

rule '<iconic>yes</iconic>'
OPENBOX_CONFIG=$work/rc.xml start_desktop
start_program "$strelka"
iconic() {
  local window
  window=$("$XPROBE" find pid "$program" all | head -n1)
  [ -n "$window" ] && [ "$("$XPROBE" props "$window" WM_STATE)" = "WM_STATE WM_STATE $iconic_state" ]
}
iconic_state=3  # IconicState
poll "$hang_ms" iconic || fail "not minimised: $(cat "$work/stderr")"
sleep 1
iconic || fail "no longer minimised"
kill -0 "$program" || fail "the program ended"
"$XPROBE" find pid "$program" all | head -n1 | xargs -I{} wmctrl -i -c {}
wait_exit
[ "$code" = 0 ] || fail "exit code $code after closing the minimised window"
echo "maximised and minimised start test passed"
