#!/usr/bin/env bash
# The error box under Wine, looked at: a test build whose ticks 3, 5, 7, 9,
# 11 and 13 run out of memory, each opening a box. The box: owned by Form1,
# which takes no input meanwhile (modal), transient for it on the X side;
# the system's error icon pixel for pixel, the message and an OK button that
# show ink. The system keeps sending timer messages while the box is open:
# they must not run ticks, so no second box comes, and Form1 keeps its
# picture around the box and where it moves off; the taskbar's Close does
# not close it. Each way closes one box:
# Return, keypad Enter, Space, Escape, a click on OK, the window's close;
# other keys and a click beside the button do not.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 probe=$2
caption=$(basename "$strelka_faulty" .exe)

boxes() { boxes_named "$caption" | wc -l; }
ticks() { tr -d '\r' <"$work/stderr" | grep -c '^tick' || true; }
export -f boxes
export caption work

start_desktop
start_wineserver
start_program env STRELKA_TEST_FAIL_TICKS=3,5,7,9,11,13 wine "$strelka_faulty"
form=$(wait_named Form1)
poll "$hang_ms" bash -c '[ "$(boxes)" -ge 1 ]' || fail "no error box appeared"
box=$(boxes_named "$caption" | head -n1)

wine "$probe" box "$caption" "Z:$work/parts" </dev/null >/dev/null 2>&1 || fail "the probe found no box"
tr -d '\r' <"$work/parts" >"$work/seen"
grep -qx "owner Form1" "$work/seen" && grep -qx "owner-enabled 0" "$work/seen" ||
  fail "the box is not modal to Form1: $(tr '\n' ';' <"$work/seen")"
"$XPROBE" props "$box" WM_TRANSIENT_FOR | grep -qx "WM_TRANSIENT_FOR WINDOW $form" ||
  fail "the box is not transient for Form1: $("$XPROBE" props "$box" WM_TRANSIENT_FOR)"
grep -q '^text .*Out of memory$' "$work/seen" && grep -q '^button .*OK$' "$work/seen" ||
  fail "the box says: $(tr '\n' ';' <"$work/seen")"
for part in text button; do
  read -r _ x y w h _ < <(grep "^$part " "$work/seen" | head -n1)
  area_pixels "$x" "$y" "$w" "$h" "$work/pixels"
  ink=$(awk '{print $3, $4, $5}' "$work/pixels" | sort | uniq -c | sort -rn | awk 'NR > 1 {n += $1} END {print n + 0}')
  [ "$ink" -ge 10 ] || fail "the box's $part shows nothing ($ink pixels of ink)"
done
read -r _ icon_x icon_y icon_w icon_h < <(grep '^icon ' "$work/seen")
area_pixels "$icon_x" "$icon_y" 1 1 "$work/corner"
read -r _ _ r g b <"$work/corner"
wine "$probe" error-icon "$r" "$g" "$b" "Z:$work/icon.ppm" </dev/null >/dev/null 2>&1 || fail "no error icon drawn"
shows_exactly "root:$icon_x,$icon_y,$icon_w,$icon_h" "$work/icon.ppm" "the box's icon"
read -r _ button_x button_y button_w button_h _ < <(grep '^button ' "$work/seen")

# While it is open no tick runs, and Form1 keeps the picture of the two ticks
# before, around the box and where it moves off.
wine "$probe" colours "Z:$work/probe" </dev/null >/dev/null 2>&1 || fail "probe: $(cat "$work/probe")"
read -r _ x y w h < <(grep '^client' "$work/probe" | tr -d '\r')
wine "$probe" picture 2 "Z:$work/expected.ppm" "${w}x$h@0" </dev/null >/dev/null 2>&1 || fail "no picture drawn"
shows_exactly "root:$x,$y,$w,$h" "$work/expected.ppm" "Form1 around the open box" except "$box"
"$XPROBE" move "$box" 900 700
shows_exactly "root:$x,$y,$w,$h" "$work/expected.ppm" "Form1 the box has moved off"
[ "$(ticks)" = 3 ] || fail "$(ticks) ticks before the box, not 3"
sleep 0.5
[ "$(boxes)" = 1 ] || fail "$(boxes) boxes are open"
[ "$(ticks)" = 3 ] || fail "ticks ran while the box was open"
# The taskbar's Close meanwhile does what closing Form1 does: nothing until
# the box is answered.
wine "$probe" taskbar-close "$caption" </dev/null >/dev/null 2>&1 || fail "no application window $caption"
sleep 0.5
[ "$(boxes)" = 1 ] && kill -0 "$program" 2>/dev/null || fail "the taskbar's Close took the box away unanswered"
# So does WM_CLOSE from another program, to Form1 or to the application's
# window.
for target in "- Form1" "TApplication $caption"; do
  # shellcheck disable=SC2086
  wine "$probe" post-close $target </dev/null >/dev/null 2>&1 || fail "no window $target"
  sleep 0.5
  [ "$(boxes)" = 1 ] && kill -0 "$program" 2>/dev/null || fail "WM_CLOSE to $target took the box away unanswered"
done

# Minimised from the taskbar, the box goes with the application; restored,
# it is in front, in the foreground, and answers its keys.
wine "$probe" taskbar-minimise "$caption" </dev/null >/dev/null 2>&1 || fail "no application window $caption"
hidden() { ! "$XPROBE" find name "$caption" | grep -q . && ! "$XPROBE" find name Form1 | grep -q .; }
poll "$hang_ms" hidden || fail "minimised, the box or Form1 still shows"
wine "$probe" taskbar-restore "$caption" </dev/null >/dev/null 2>&1 || fail "no application window $caption"
poll "$hang_ms" bash -c '[ "$(boxes)" = 1 ]' || fail "restored, the box does not show"
in_front() {
  wine "$probe" foreground "Z:$work/foreground" </dev/null >/dev/null 2>&1 &&
    [ "$(tr -d '\r' <"$work/foreground")" = "foreground $caption" ]
}
poll "$hang_ms" in_front || fail "restored, the foreground is not the box: $(tr -d '\r' <"$work/foreground")"
echo "minimised and restored with the box open: the box went and came back in front"

for way in Return KP_Enter space Escape click close; do
  poll "$hang_ms" bash -c '[ "$(boxes)" = 1 ]' || fail "no box for $way"
  box=$(boxes_named "$caption" | head -n1)
  read -r _ _ box_w box_h < <(geometry "$box")
  read -r bx by _ _ < <(geometry "$box")
  wine "$probe" box "$caption" "Z:$work/parts" </dev/null >/dev/null 2>&1 || fail "the probe found no box"
  read -r _ button_x button_y button_w button_h _ < <(tr -d '\r' <"$work/parts" | grep '^button ')
  at=$(ticks)
  "$XPROBE" key "$box" a Tab
  "$XPROBE" click "$box" $((button_x - bx + button_w + 20)) $((button_y - by + button_h / 2))
  sleep 0.5
  [ "$(boxes)" = 1 ] && [ "$(ticks)" = "$at" ] || fail "the keys a and Tab or a click beside OK closed the box"
  case $way in
    click) "$XPROBE" click "$box" $((button_x - bx + button_w / 2)) $((button_y - by + button_h / 2)) ;;
    close) wmctrl -i -c "$box" ;;
    *) "$XPROBE" key "$box" "$way" ;;
  esac
  "$XPROBE" gone "$box" || fail "$way did not close the box"
  poll "$hang_ms" bash -c "[ \"\$(tr -d '\r' <'$work/stderr' | grep -c '^tick')\" -gt $at ]" ||
    fail "ticks did not resume after $way"
  echo "$way closed the box; other keys and a click beside OK did not"
done

tr -d '\r' <"$work/stderr" |
  awk '$1 == "tick" && $2 > 1 && $5 != 10 { print "tick " $2 ": " $5 " hands alive"; bad = 1 } END { exit bad }' ||
  fail "hands leaked or lost"
# Each closed box gives a fresh interval: the next tick comes a whole 100 ms
# (the timer's own rounding aside) after it, not at once.
tr -d '\r' <"$work/stderr" | awk '
  $1 == "box" && $2 == "closed" { closed = $3; boxes++ }
  $1 == "tick" && closed != "" { if ($3 - closed < 90) { printf "tick %d came %.1f ms after a box\n", $2, $3 - closed; bad = 1 } closed = "" }
  END { if (boxes < 6) { print boxes " boxes closed"; bad = 1 } exit bad }' >"$work/after_boxes" ||
  fail "no fresh interval after a box: $(cat "$work/after_boxes")"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
echo "Windows error box test passed"
