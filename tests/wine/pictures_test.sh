#!/usr/bin/env bash
# The Windows program's window under Wine shows exactly what the core's
# ticks draw with this system's GDI (the probe draws the same ticks into a
# bitmap of its own: the same ellipses, outlines and fills, the system's
# button face), pixel for pixel: after ticks, and after the window is made
# lower and then only taller, only wider, and after two covered areas are
# uncovered at once. The test build waits as each tick starts, before it
# draws, until the test lets it go on; sizes are followed as the X11 test
# does (tests/x11/interaction_pictures_test.sh).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 probe=$2

start_desktop
start_wineserver
start_program env STRELKA_TEST_STOP_TICKS=1-100000 STRELKA_TEST_GO="Z:$work/go" wine "$strelka_faulty"
window=$(wait_named Form1)

tick=0
waiting_at() { [ "$(tr -d '\r' <"$work/stderr" | grep -c '^tick ')" = "$1" ]; }
run_tick() {
  touch "$work/go"
  tick=$((tick + 1))
  poll "$hang_ms" waiting_at "$tick" || fail "the program did not wait at tick $tick: $(tail -n 3 "$work/stderr")"
}
# The client area on the screen, as the system has it: X Y WIDTH HEIGHT.
client() {
  wine "$probe" colours "Z:$work/probe" </dev/null >/dev/null 2>&1 || fail "probe: $(cat "$work/probe")"
  grep '^client' "$work/probe" | tr -d '\r' | cut -d' ' -f2-
}
# The sizes the ticks drew into, as the test build tells them at each
# tick's start: WxH@K for the size that came after K ticks.
sizes() {
  tr -d '\r' <"$work/stderr" | awk '$1 == "client" { n++; size = $2 "x" $3; if (size != last) print size "@" n - 1; last = size }'
}
size_now() { tr -d '\r' <"$work/stderr" | awk '$1 == "client" { size = $2 "x" $3 } END { print size }'; }
check() {
  local x y w h
  read -r x y w h < <(client)
  mapfile -t sizes < <(sizes)
  wine "$probe" picture "$((tick - 1))" "Z:$work/expected.ppm" "${sizes[@]}" </dev/null >/dev/null 2>&1 ||
    fail "the probe drew no picture"
  shows_exactly "root:$x,$y,$w,$h" "$work/expected.ppm" "before tick $tick, after $1"
  echo "before tick $tick, after $1: exactly what GDI draws (${w}x$h)"
}
# The window made W x H (its frame, which Wine draws): the ticks go on until
# the system has given the client area its new size; that picture and the
# next tick's are checked.
resize_and_check() {
  local w=$1 h=$2 what=$3 before
  before=$(size_now)
  "$XPROBE" resize "$window" "$w" "$h"
  run_tick
  while [ "$(size_now)" = "$before" ]; do
    [ "$tick" -lt 200 ] || fail "the client area is still $before after $tick ticks"
    run_tick
  done
  check "$what"
  run_tick
  check "$what, and a tick"
}

poll "$hang_ms" waiting_at 1 || fail "the program did not wait at tick 1: $(cat "$work/stderr")"
tick=1
check "no tick"
run_tick
check "one tick"
until [ "$tick" -ge 20 ]; do run_tick; done
check "nineteen ticks"

resize_and_check 477 150 "it was made lower"
resize_and_check 477 325 "it was made only taller again"
resize_and_check 700 325 "it was made only wider"
read -r x y _ _ < <(client)
read -r wx wy _ _ < <(geometry "$window")
"$XPROBE" uncover "$window" $((x - wx + 188)),$((y - wy + 140)),32,30 $((x - wx + 226)),$((y - wy + 140)),32,30
run_tick
check "two covered areas were uncovered at once"
run_tick
check "two covered areas were uncovered at once, and a tick"

wmctrl -c Form1
poll "$hang_ms" sh -c "touch '$work/go'; ! kill -0 $program 2>/dev/null" || fail "the program did not end"
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
echo "Windows pictures test passed"
