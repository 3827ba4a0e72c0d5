#!/usr/bin/env bash
# The program renamed Button.exe or Static.exe, as a user may rename a file:
# its error box still shows its text, its icon and its OK button (a window
# class named after the program file would hide the system's control of
# that name inside the process). Each part must show ink, not a bare face.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 probe=$2

start_desktop
start_wineserver
for name in Button Static; do
  cp "$strelka_faulty" "$work/$name.exe"
  start_program env STRELKA_TEST_FAIL_TICKS=1 wine "$work/$name.exe"
  wine "$probe" box "$name" "Z:$work/parts" </dev/null >/dev/null 2>&1 || fail "$name.exe: no error box"
  tr -d '\r' <"$work/parts" >"$work/seen"
  for part in text icon button; do
    read -r _ x y w h label < <(grep "^$part " "$work/seen" | head -n1) || fail "$name.exe: the box has no $part: $(cat "$work/seen")"
    area_pixels "$x" "$y" "$w" "$h" "$work/pixels"
    ink=$(awk '{print $3, $4, $5}' "$work/pixels" | sort | uniq -c | sort -rn | awk 'NR > 1 {n += $1} END {print n + 0}')
    [ "$ink" -ge 10 ] || fail "$name.exe: the box's $part ${label:+($label) }shows nothing ($ink pixels of ink)"
  done
  grep -q '^text .*Out of memory$' "$work/seen" && grep -q '^button .*OK$' "$work/seen" ||
    fail "$name.exe: the box says: $(cat "$work/seen")"
  dismiss "$(boxes_named "$name" | head -n1)"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] || fail "$name.exe: exit code $code after close"
done
echo "Windows renamed file test passed"
