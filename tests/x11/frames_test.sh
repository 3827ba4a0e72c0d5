#!/usr/bin/env bash
# End to end, exactly: the real program's window, on a display with no
# window manager (so the client area is the designed 477 x 325), against the
# reference pictures after 0, 1, 7 and 50 ticks (tests/pictures), pixel for
# pixel. The test build stops itself as the tick after each starts, before
# it draws; the window then shows the picture of the ticks before.
# On a difference a diff image is kept and its path printed.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 pictures=$2 stops=1,2,8,51
kept=${TEST_OUTPUT_DIR:-$PWD}/frames_diff

stopped() { [ "$(awk '{print $3}' "/proc/$program/stat" 2>/dev/null)" = T ]; }
shows() { client_pixels "$client" "$work/shown.txt" 2>/dev/null && same_picture "$work/client.png" "$1"; }

start_display 24
start_program env STRELKA_TEST_STOP_TICKS="$stops" "$strelka_faulty"
client=$(wait_window)
IFS=, read -ra ticks <<<"$stops"
for tick in "${ticks[@]}"; do
  poll "$hang_ms" stopped || fail "the program did not stop at tick $tick: $(cat "$work/stderr")"
  cp "$pictures/after_$((tick - 1)).ppm" "$work/expected.ppm"
  # Stopped, the program sends nothing more: what it sent is soon shown.
  if ! poll 10000 shows "$work/expected.ppm"; then
    mkdir -p "$kept"
    cp "$work/client.png" "$kept/shown.png"
    cp "$work/expected.ppm" "$kept/expected.ppm"
    same_picture "$work/client.png" "$work/expected.ppm" "$kept/diff.png" || true
    fail "before tick $tick the window differs from the picture after $((tick - 1)) ticks:" \
      "$(cat "$work/compare.log") pixels; see $kept"
  fi
  kill -CONT "$program"
done
kill -TERM "$program"
wait_exit
[ "$code" = 0 ] || fail "exit code $code, standard error: $(cat "$work/stderr")"
echo "frames test passed: the window equals the reference pictures after 0, 1, 7 and 50 ticks"
