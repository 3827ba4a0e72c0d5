#!/usr/bin/env bash
# End to end, exactly: the real program's window, on a display with no
# window manager (so the client area is the designed 477 x 325), against the
# reference pictures after 0, 1, 7 and 50 ticks (tests/pictures), pixel for
# pixel. The test build stops itself as the tick after each starts, before
# it draws; the window then shows the picture of the ticks before.
# On a difference the pictures are kept and their folder named.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 pictures=$2 stops=1,2,8,51

stopped() { [ "$(awk '{print $3}' "/proc/$program/stat" 2>/dev/null)" = T ]; }

start_display 24
start_program env STRELKA_TEST_STOP_TICKS="$stops" "$strelka_faulty"
client=$(wait_window)
IFS=, read -ra ticks <<<"$stops"
for tick in "${ticks[@]}"; do
  poll "$hang_ms" stopped || fail "the program did not stop at tick $tick: $(cat "$work/stderr")"
  # Stopped, the program sends nothing more: what it sent is soon shown.
  shows_exactly "$client" "$pictures/after_$((tick - 1)).ppm" "before tick $tick, the picture after $((tick - 1)) ticks"
  kill -CONT "$program"
done
kill -TERM "$program"
wait_exit
[ "$code" = 0 ] || fail "exit code $code, standard error: $(cat "$work/stderr")"
echo "frames test passed: the window equals the reference pictures after 0, 1, 7 and 50 ticks"
