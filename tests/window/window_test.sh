#!/usr/bin/env bash
# The real program in a real window: frame, title, background, hands, close.
. "$(dirname "$0")/lib.sh"
strelka=$1

start_desktop
start_program "$strelka"
client=$(wait_window)

# The frame reaches its designed place and size once the borders are known.
frame=$(frame_of "$client")
poll 3000 sh -c "[ \"\$(xwininfo -id $frame | awk '/Absolute upper-left X/{x=\$4} /Absolute upper-left Y/{y=\$4} /Width:/{w=\$2} /Height:/{h=\$2} END{print x, y, w, h}')\" = '387 212 477 325' ]" ||
  fail "frame is at $(geometry "$frame"), not 387 212 477 325"
xprop -id "$client" WM_NAME | grep -q '= "Form1"$' || fail "title: $(xprop -id "$client" WM_NAME)"
xprop -id "$client" WM_CLASS | grep -q '"strelka", "strelka"' || fail "class: $(xprop -id "$client" WM_CLASS)"
xprop -id "$client" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 icon on the window"
xprop -id "$client" WM_NORMAL_HINTS | grep -q 'maximum size' && fail "the window is not sizeable"

# Two seconds of ticks: about twenty hands moved.
sleep 2
client_pixels "$client" "$work/pixels"
awk '
  function near_ray(x, y,   dx, dy, along, across) {
    dx = x + 0.5 - 150; dy = y + 0.5 - 150
    along = dx * cos(0.1) + dy * sin(0.1); across = -dx * sin(0.1) + dy * cos(0.1)
    return along >= 44 && along <= 105 && across >= -6.5 && across <= 6.5
  }
  $3 == 240 && $4 == 240 && $5 == 240 { background++; next }
  { colour = $3 " " $4 " " $5 }
  colour != "255 0 0" && colour != "0 0 0" { print "foreign colour " colour " at " $1 "," $2; bad = 1; next }
  $1 < 46 || $1 > 254 || $2 < 46 || $2 > 254 { print "drawn outside 46..254 at " $1 "," $2; bad = 1 }
  colour == "255 0 0" { red++; if (!near_ray($1, $2)) { print "red off the 0.1 ray at " $1 "," $2; bad = 1 } }
  colour == "0 0 0" && $1 >= 140 && $1 < 160 && $2 >= 140 && $2 < 160 { hub++ }
  END {
    if (hub < 250) { print "hub has only " hub " black pixels"; bad = 1 }
    if (red < 50) { print "only " red " red pixels"; bad = 1 }
    if (background < 100000) { print "background is not the button face"; bad = 1 }
    exit bad
  }' "$work/pixels" || fail "picture is wrong"

# Closing through the window manager ends the program at once, with 0.
wmctrl -c Form1
wait_exit 1000
[ "$code" = 0 ] || fail "exit code $code after close"
[ ! -s "$work/stderr" ] || fail "wrote to standard error: $(cat "$work/stderr")"
echo "window test passed"
