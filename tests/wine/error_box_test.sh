#!/usr/bin/env bash
# The error box under Wine: a test build whose third tick runs out of memory.
# The system keeps sending timer messages while the box is open; they must
# not run ticks, so no second box comes.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
strelka_faulty=$1
caption=$(basename "$strelka_faulty" .exe)

boxes() { boxes_named "$caption" | wc -l; }
ticks() { grep -c '^tick' "$work/stderr" || true; }
export -f boxes ticks
export caption work

start_desktop
start_wineserver
start_program env STRELKA_TEST_FAIL_TICKS=3 wine "$strelka_faulty"
wait_named Form1 >/dev/null
poll "$hang_ms" bash -c '[ "$(boxes)" -ge 1 ]' || fail "no error box appeared"

ticks_before=$(ticks)
[ "$ticks_before" = 3 ] || fail "$ticks_before ticks before the box, not 3"
sleep 1
[ "$(boxes)" = 1 ] || fail "$(boxes) boxes are open"
[ "$(ticks)" = "$ticks_before" ] || fail "ticks ran while the box was open"

dismiss "$(boxes_named "$caption" | head -n1)"
poll "$hang_ms" bash -c '[ "$(boxes)" = 0 ]' || fail "the box did not close"
poll "$hang_ms" bash -c "[ \"\$(ticks)\" -gt $ticks_before ]" || fail "ticks did not resume"
tr -d '\r' <"$work/stderr" |
  awk '$1 == "tick" && $2 > 1 && $5 != 10 { print "tick " $2 ": " $5 " hands alive"; bad = 1 } END { exit bad }' ||
  fail "hands leaked or lost"

wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
echo "Windows error box test passed"
