#!/usr/bin/env bash
# The program renamed Button.exe or Static.exe, as a user may rename a file:
# its error box still shows its text, its icon and its OK button (a window
# class named after the program file would hide the system's control of
# that name inside the process). Each part must show ink, not a bare face.
# Renamed with a name longer than the box's caption holds, and failing with
# a message longer than its text holds, the box shows both cut with "…",
# never empty.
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

# 150 letters for 127 units of caption, 600 for 511 of text.
long=$(printf 'n%.0s' $(seq 150)) message="$(printf 'm%.0s' $(seq 600))END"
cp "$strelka_faulty" "$work/$long.exe"
start_program env STRELKA_TEST_FAIL_TICKS=1 STRELKA_TEST_FAIL_MESSAGE="$message" wine "$work/$long.exe"
caption="${long:0:126}…"
poll "$hang_ms" bash -c "[ -n \"\$(boxes_named '$caption')\" ]" ||
  fail "no box captioned with the name cut to 126 letters and …; the windows: $(wmctrl -l)"
LC_ALL=C.UTF-8 wine "$probe" box "$caption" "Z:$work/parts" </dev/null >/dev/null 2>&1 || fail "the probe found no box $caption"
tr -d '\r' <"$work/parts" >"$work/seen"
grep -qx "text [0-9 -]* ${message:0:510}…" "$work/seen" ||
  fail "the long message is not shown cut to 510 letters and …: $(grep "^text" "$work/seen" | tr -d m | tr '\n' ';') ($(grep "^text" "$work/seen" | tr -cd m | wc -c) letters m)"
dismiss "$(boxes_named "$caption" | head -n1)"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "$long.exe: exit code $code after close"
grep -qF "$message" "$work/stderr" || fail "the whole message is not on standard error"
echo "Windows renamed file test passed"
