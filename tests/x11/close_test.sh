#!/usr/bin/env bash
# Closing at awkward moments ends the program with 0: while an error box is
# open (it takes effect when the box is dismissed), and at moments spread
# over a tick interval.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka_faulty=$1
caption=$(basename "$strelka_faulty")

start_desktop

start_program env STRELKA_TEST_FAIL_TICKS=2 "$strelka_faulty"
wait_window >/dev/null
box=$(wait_named "$caption")
wmctrl -c Form1
sleep 0.3
kill -0 "$program" 2>/dev/null || fail "the program ended with its box still open"
dismiss "$box"
wait_exit
[ "$code" = 0 ] || fail "exit code $code after a close asked for during the box"

for offset in 0 0.013 0.027 0.041 0.055 0.069 0.083 0.097; do
  start_program "$strelka_faulty"
  wait_window >/dev/null
  poll "$hang_ms" grep -q '^tick 3 ' "$work/stderr" || fail "no ticks"
  sleep "$offset"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] || fail "exit code $code after a close $offset s after a tick"
done
echo "close test passed"
