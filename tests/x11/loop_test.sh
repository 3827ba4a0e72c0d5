#!/usr/bin/env bash
# The whole loop, on a display with no window manager and with a logged
# stand-in for the error box: ticks arrive, a failing tick opens one box
# while ticks are held, and signals end the program with 0. The box is
# answered quickly, within 40 ms: the next tick comes a whole interval after
# it closes, not at the old rhythm (60 ms after).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka_logged_box=$1

check_log() {
  awk '
    $1 == "tick" { if (open) { print "tick " $2 " while the box was open"; bad = 1 }
                   if (closed_at && !after) { after = $3 - closed_at } }
    $1 == "box" && $2 == "open" { boxes++; open = 1 }
    $1 == "box" && $2 == "closed" { open = 0; closed_at = $3 }
    END {
      if (boxes != 1) { print boxes " boxes, not one"; bad = 1 }
      if (after < 95) { print "next tick came " after " ms after the box closed"; bad = 1 }
      exit bad
    }' "$work/stderr" || fail "wrong sequence: $(cat "$work/stderr")"
  grep -q '^box open strelka_logged_box|Out of memory ' "$work/stderr" || fail "box text: $(grep box "$work/stderr")"
}

start_display 24
for signal in TERM INT HUP; do
  # Background jobs of a script start with SIGINT ignored; a terminal gives the default.
  start_program env --default-signal=INT,HUP STRELKA_TEST_FAIL_TICKS=3 STRELKA_TEST_BOX_MS=40 "$strelka_logged_box"
  poll "$hang_ms" sh -c "grep -q '^tick 6 ' $work/stderr" || fail "ticks did not go on: $(cat "$work/stderr")"
  kill -s "$signal" "$program"
  wait_exit
  [ "$code" = 0 ] || fail "exit code $code after SIG$signal"
  check_log
done
echo "loop test passed"
