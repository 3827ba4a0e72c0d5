#!/usr/bin/env bash
# The real error box, looked at: a test build whose ticks 3, 5, 7, 9, 11 and
# 13 and 15 run out of memory, each opening a box. The box: transient for the main
# window and modal, the error icon pixel for pixel, the message where it
# stands and the OK button drawn; while it is open no tick runs (no second
# box) and the main window keeps its picture, repainting what the box
# uncovers. Each documented way closes one box: Return, keypad Enter,
# Space, Escape, a click on OK, the window manager's close, and another
# client destroying the box (as good as answered, and nothing said); other
# keys and clicks (on the box away from the button, a press on OK let go
# elsewhere or the other way round) do not. Its message is centred on its
# icon; it keeps its size. The hands of a failed tick are not lost, and the ticks go on.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 snapshot=$2
caption=$(basename "$strelka_faulty")

ticks() { grep -c '^tick' "$work/stderr" || true; }
boxes() { windows_named "$caption" | wc -l; }

start_desktop
start_program env STRELKA_TEST_FAIL_TICKS=3,5,7,9,11,13,15 "$strelka_faulty"
client=$(wait_window)
box=$(wait_named "$caption")

# The box as the desktop reads it.
"$XPROBE" props "$box" >"$work/box.props"
for line in "WM_TRANSIENT_FOR WINDOW $client" "_NET_WM_STATE ATOM _NET_WM_STATE_MODAL" \
  "_NET_WM_WINDOW_TYPE ATOM _NET_WM_WINDOW_TYPE_DIALOG" "_NET_WM_NAME UTF8_STRING \"$caption\""; do
  grep -qxF "$line" "$work/box.props" || fail "the box lacks $line: $(cat "$work/box.props")"
done

# Its parts where a user looks for them: the icon on the left, the message
# beside it, OK in a framed button centred below.
"$XPROBE" box "$box" "Out of memory" >"$work/parts" || fail "the box: $(cat "$work/parts")"
read -r _ icon_x icon_y < <(grep '^icon ' "$work/parts")
read -r _ text_x text_y _ text_h < <(grep '^text ' "$work/parts")
read -r _ ok_x ok_y ok_w ok_h < <(grep '^ok ' "$work/parts")
read -r _ button_x button_y button_w button_h < <(grep '^button ' "$work/parts")
read -r _ _ box_w _ < <(geometry "$box")
[ "$text_x" -gt $((icon_x + 32)) ] && [ "$text_y" -ge "$icon_y" ] && [ $((text_y + text_h)) -le $((icon_y + 32)) ] ||
  fail "the message is not beside the icon: $(tr '\n' ';' <"$work/parts")"
# The message's line centred on the icon, to the pixel (its font's rows
# above and below the baseline, against the icon's 32).
read -r _ baseline ascent descent < <(grep '^line ' "$work/parts")
off_centre=$((2 * baseline + descent - ascent - 2 * icon_y - 32))
[ "$off_centre" -ge -1 ] && [ "$off_centre" -le 1 ] ||
  fail "the message's line (baseline $baseline, $ascent above, $descent below) is not centred on the icon at $icon_y"
[ "$button_y" -gt $((icon_y + 32)) ] && [ $((button_x + button_w / 2)) = $((box_w / 2)) ] ||
  fail "the button is not centred below: $(tr '\n' ';' <"$work/parts") in a box $box_w wide"
[ "$ok_x" -gt "$button_x" ] && [ $((ok_x + ok_w)) -lt $((button_x + button_w)) ] && [ "$ok_y" -gt "$button_y" ] &&
  [ $((ok_y + ok_h)) -lt $((button_y + button_h)) ] || fail "OK is not inside the button: $(tr '\n' ';' <"$work/parts")"

# Of a fixed size, as the desktop reads it and as it answers a resize.
read -r _ _ box_w box_h < <(geometry "$box")
grep -q "^WM_NORMAL_HINTS .* min ${box_w}x$box_h max ${box_w}x$box_h" "$work/box.props" ||
  fail "the box is not of a fixed size ${box_w}x$box_h: $(grep WM_NORMAL_HINTS "$work/box.props")"
xdotool windowsize "$box" $((box_w + 100)) $((box_h + 50))
sleep 0.5
[ "$(geometry "$box" | cut -d' ' -f3-)" = "$box_w $box_h" ] || fail "the box was resized to $(geometry "$box")"

# Centred on the main window: the box's frame where the box asked, its
# client area's size centred on the main window's.
read -r client_x client_y client_w client_h < <(geometry "$client")
read -r _ _ box_w box_h < <(geometry "$box")
read -r box_frame_x box_frame_y _ _ < <(frame_geometry "$box")
centred_x=$((client_x + (client_w - box_w) / 2)) centred_y=$((client_y + (client_h - box_h) / 2))
[ "$box_frame_x $box_frame_y" = "$centred_x $centred_y" ] ||
  fail "the box is at $box_frame_x,$box_frame_y, not centred on the main window ($centred_x,$centred_y)"

# While it is open no tick runs, and the main window keeps the picture of
# the two ticks before, around the box and once the box is moved off it.
[ "$(ticks)" = 3 ] || fail "$(ticks) ticks before the box, not 3"
read -r _ _ client_w client_h < <(geometry "$client")
"$snapshot" 2 "$work/expected.ppm" "${client_w}x${client_h}@0"
shows_exactly "$client" "$work/expected.ppm" "the main window around the open box" except "$box"
"$XPROBE" move "$box" 900 700
shows_exactly "$client" "$work/expected.ppm" "the main window the box has moved off"
sleep 0.5
[ "$(ticks)" = 3 ] || fail "ticks ran while the box was open"
[ "$(boxes)" = 1 ] || fail "$(boxes) boxes are open"
grep -q "^$caption: Out of memory$" "$work/stderr" || fail "message: $(cat "$work/stderr")"

# Things that must not close it; then the way that must.
button_centre() { echo $((button_x + button_w / 2)) $((button_y + button_h / 2)); }
for way in Return KP_Enter space Escape click close destroyed; do
  box=$(wait_named "$caption")
  at=$(ticks)
  "$XPROBE" key "$box" a Tab
  "$XPROBE" click "$box" $((icon_x + 16)) $((icon_y + 16))
  "$XPROBE" click "$box" $(button_centre) 3
  "$XPROBE" drag "$box" $(button_centre) $((icon_x + 16)) $((icon_y + 16))
  "$XPROBE" drag "$box" $((icon_x + 16)) $((icon_y + 16)) $(button_centre)
  sleep 0.5
  [ "$(boxes)" = 1 ] && [ "$(ticks)" = "$at" ] ||
    fail "before $way: the keys a and Tab, a click on the icon, a right click on OK, or a press on OK let go on the icon or the other way round closed the box ($(boxes) shown, ticks $at then $(ticks))"
  case $way in
    click) "$XPROBE" click "$box" $(button_centre) ;;
    close) wmctrl -i -c "$box" ;;
    destroyed) xdotool windowclose "$box" ;;
    *) "$XPROBE" key "$box" "$way" ;;
  esac
  "$XPROBE" gone "$box" || fail "$way did not close the box"
  poll "$hang_ms" sh -c "[ \$(grep -c '^tick' '$work/stderr') -gt $at ]" || fail "ticks did not resume after $way"
  echo "$way closed the box; other keys and clicks did not"
done

# The hands of the failed ticks are not lost: ten are alive at every tick.
awk '$1 == "tick" && $2 > 1 && $5 != 10 { print "tick " $2 ": " $5 " hands alive"; bad = 1 } END { exit bad }' \
  "$work/stderr" || fail "hands leaked or lost"
poll "$hang_ms" sh -c "[ \$(grep -c '^tick' '$work/stderr') -ge 18 ]" || fail "the ticks did not go on"
[ "$(boxes)" = 0 ] || fail "a box is open after the last failing tick"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
# Nothing said but the boxes' message (no X error, a box destroyed by
# another client included).
grep -v -e '^tick ' -e "^$caption: Out of memory$" "$work/stderr" >"$work/said" || true
[ ! -s "$work/said" ] || fail "standard error: $(cat "$work/said")"

# A message too long for one line: wrapped at spaces within the box's text
# width (420 pixels, 60 characters of its 7-pixel font), each line where
# the wrap puts it, one under the other.
message="A message long enough to wrap: the error box breaks its lines at spaces, within its width, and shows every word."
start_program env STRELKA_TEST_FAIL_TICKS=1 STRELKA_TEST_FAIL_MESSAGE="$message" "$strelka_faulty"
box=$(wait_named "$caption")
mapfile -t lines < <(fold -s -w 60 <<<"$message" | sed 's/ *$//')
[ "${#lines[@]}" = 2 ] || fail "the test's message folds into ${#lines[@]} lines"
previous_y=""
for line in "${lines[@]}"; do
  "$XPROBE" box "$box" "$line" >"$work/parts" || fail "the box does not show the line \"$line\": $(cat "$work/parts")"
  read -r _ x y _ h < <(grep '^text ' "$work/parts")
  # (Found by its ink: the first letter's side bearing may move it a pixel
  # or two.)
  [ -z "$previous_y" ] || { [ $((x - first_x)) -le 3 ] && [ $((first_x - x)) -le 3 ] && [ "$y" -ge $((previous_y + h)) ]; } ||
    fail "the line \"$line\" is at $x,$y, not under the one before (at $first_x,$previous_y)"
  first_x=${first_x:-$x} previous_y=$y
done
grep -qxF "$caption: $message" "$work/stderr" || fail "the long message's line: $(cat "$work/stderr")"
dismiss "$box"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after the long message"
echo "a long message: wrapped into ${#lines[@]} lines where the box's width puts them"
echo "error box test passed"
