#!/usr/bin/env bash
# The real error box: a test build whose third tick runs out of memory.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1
caption=$(basename "$strelka_faulty")

boxes() { windows_named "$caption" | wc -l; }
ticks() { grep -c '^tick' "$work/stderr" || true; }
export -f boxes ticks
export caption work

start_desktop
start_program env STRELKA_TEST_FAIL_TICKS=3 "$strelka_faulty"
wait_window >/dev/null
box=$(wait_named "$caption")

# While it is open no tick runs, so no second box can come.
ticks_before=$(ticks)
[ "$ticks_before" = 3 ] || fail "$ticks_before ticks before the box, not 3"
sleep 1
[ "$(boxes)" = 1 ] || fail "$(boxes) boxes are open"
[ "$(ticks)" = "$ticks_before" ] || fail "ticks ran while the box was open"
grep -q "^$caption: Out of memory$" "$work/stderr" || fail "message: $(cat "$work/stderr")"

# Dismissed, the box goes and the ticks resume.
dismiss "$box"
poll "$hang_ms" bash -c '[ "$(boxes)" = 0 ]' || fail "the box did not close"
poll "$hang_ms" bash -c "[ \"\$(ticks)\" -gt $ticks_before ]" || fail "ticks did not resume"

# The hands of the failed tick are not lost: ten are alive at every tick.
awk '$1 == "tick" && $2 > 1 && $5 != 10 { print "tick " $2 ": " $5 " hands alive"; bad = 1 } END { exit bad }' \
  "$work/stderr" || fail "hands leaked or lost"
# And the ticks draw again: the hands' area changes.
client=$(find_window)
read -r x y _ _ < <(geometry "$client")
area_pixels "$x" "$y" 260 260 "$work/before"
drawn_again() { area_pixels "$x" "$y" 260 260 "$work/after" && ! cmp -s "$work/before" "$work/after"; }
poll "$hang_ms" drawn_again || fail "nothing was drawn after the box"

wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
echo "error box test passed"
