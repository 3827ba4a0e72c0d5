#!/usr/bin/env bash
# The system refuses the timer at start-up: a box captioned "Application
# Error" saying "Not enough timers available", looked at as the tick's box
# is (the system's error icon pixel for pixel, the text, an OK button that
# shows ink), and exit code 1.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_refusing=$1 probe=$2

start_desktop
start_wineserver
start_program env STRELKA_TEST_REFUSE=timer wine "$strelka_refusing"
box=$(wait_named "Application Error")
wine "$probe" box "Application Error" "Z:$work/parts" </dev/null >/dev/null 2>&1 || fail "the probe found no box"
tr -d '\r' <"$work/parts" >"$work/seen"
grep -q '^text .*Not enough timers available$' "$work/seen" && grep -q '^button .*OK$' "$work/seen" ||
  fail "the box says: $(tr '\n' ';' <"$work/seen")"
read -r _ x y w h _ < <(grep "^button " "$work/seen" | head -n1)
area_pixels "$x" "$y" "$w" "$h" "$work/pixels"
ink=$(awk '{print $3, $4, $5}' "$work/pixels" | sort | uniq -c | sort -rn | awk 'NR > 1 {n += $1} END {print n + 0}')
[ "$ink" -ge 10 ] || fail "the box's button shows nothing ($ink pixels of ink)"
read -r _ icon_x icon_y icon_w icon_h < <(grep '^icon ' "$work/seen") || fail "the box has no icon: $(tr '\n' ';' <"$work/seen")"
area_pixels "$icon_x" "$icon_y" 1 1 "$work/corner"
read -r _ _ r g b <"$work/corner"
wine "$probe" error-icon "$r" "$g" "$b" "Z:$work/icon.ppm" </dev/null >/dev/null 2>&1 || fail "no error icon drawn"
shows_exactly "root:$icon_x,$icon_y,$icon_w,$icon_h" "$work/icon.ppm" "the start-up box's icon"
dismiss "$box"
wait_exit
[ "$code" = 1 ] || fail "exit code $code, not 1"
[ "$(tr -d '\r' <"$work/stderr")" = "Application Error: Not enough timers available" ] ||
  fail "standard error: $(cat "$work/stderr")"
echo "Windows refused timer test passed"
