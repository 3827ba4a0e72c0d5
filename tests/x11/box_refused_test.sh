#!/usr/bin/env bash
# The error box as the server sees it, through the X proxy: the colours it
# shows are each asked of the server once at most; and where the server
# refuses one of the box's requests (its window, its graphics context or
# its map, with BadAlloc), no box and no window of it is left on the
# server, its report is the one line, and the program carries on and
# closes with 0.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/proxy.sh"
strelka_faulty=$1
caption=$(basename "$strelka_faulty")
ticks() { grep -c '^tick ' "$work/stderr" || true; }

start_desktop
# One box, answered, through the proxy: what was asked.
start_proxy
start_program env DISPLAY="$proxied" STRELKA_TEST_FAIL_TICKS=3 "$strelka_faulty"
wait_window >/dev/null
dismiss "$(wait_named "$caption")"
poll "$hang_ms" sh -c "[ \$(grep -c '^tick ' '$work/stderr') -ge 5 ]" || fail "the ticks did not go on"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after one box"
stop_proxy
cp "$work/requests" "$work/counted"
# The box's seven colours (its face, text, button's face and edges, and the
# icon's three): each asked once at most.
colours=$(($(requests_of AllocColor) + $(requests_of AllocNamedColor)))
[ "$colours" -le 7 ] || fail "$colours colours asked of the server for one box of 7"
# The box's own requests: its window is the second made, its graphics
# context the first made after that, its map the second.
box_line=$(line_of CreateWindow 2)
[ -n "$box_line" ] || fail "no box window made: $(awk '{print $2}' "$work/requests" | sort | uniq -c | tr '\n' ' ')"
gc=$(($(requests_of CreateGC "$box_line") + 1))
echo "one box: $colours colours asked; the box is CreateWindow 2, CreateGC $gc, MapWindow 2"

for refused in "CreateWindow 2" "CreateGC $gc" "MapWindow 2"; do
  start_proxy --refuse $refused BadAlloc
  start_program env DISPLAY="$proxied" STRELKA_TEST_FAIL_TICKS=3 "$strelka_faulty"
  client=$(wait_window)
  grep -q "^refused " "$work/requests" 2>/dev/null || poll "$hang_ms" grep -q "^refused " "$work/requests" ||
    fail "$refused: never asked for"
  at=$(ticks)
  poll "$hang_ms" sh -c "[ \$(grep -c '^tick ' '$work/stderr') -ge $((at + 5)) ]" ||
    fail "$refused: the ticks stopped: $(grep -v '^tick' "$work/stderr")"
  [ -z "$("$XPROBE" find name "$caption" all)" ] || fail "$refused: a box is on the server"
  windows=$("$XPROBE" find pid "$program" all | wc -l)
  [ "$windows" = 1 ] || fail "$refused: the program has $windows windows on the server"
  "$XPROBE" delete "$client"
  wait_exit
  said=$(grep -v '^tick ' "$work/stderr" || true)
  [ "$code" = 0 ] && [ "$said" = "$caption: Out of memory" ] ||
    fail "$refused: exit code $code, standard error: $said"
  stop_proxy
  echo "$refused refused: no box left, the one line, the ticks went on, closed with 0"
done
echo "box refused test passed"
