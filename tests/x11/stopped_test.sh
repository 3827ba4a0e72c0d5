#!/usr/bin/env bash
# Stopped for 5 s (SIGSTOP) and continued (SIGCONT), the program does not
# make up the ticks it missed: it goes on at its pace, never more ticks
# than its clock gives.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka_faulty=$1

start_display 24
start_program "$strelka_faulty"
wait_window >/dev/null
poll "$hang_ms" grep -q '^tick 5 ' "$work/stderr" || fail "no ticks: $(cat "$work/stderr")"
kill -STOP "$program"
sleep 5
kill -CONT "$program" 2>/dev/null || { wait_exit; fail "it ended while stopped, exit code $code: $(tail -n 5 "$work/stderr")"; }
last=$(grep -c '^tick ' "$work/stderr")
poll "$hang_ms" sh -c "[ \$(grep -c '^tick ' '$work/stderr') -ge $((last + 13)) ]" || fail "ticks did not go on"
kill -TERM "$program"
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
# The first tick after the stop is the first more than 4 s after the one
# before. From there the ticks keep to their clock, however late each one
# runs on a busy machine: no more than 3 in any 200 ms, 11 in the second
# (a burst would make up the 50 missed), and at least 5 in it (they go on).
awk '$1 == "tick" {
    if (resumed == "" && previous != "" && $3 - previous > 4000) resumed = $3
    if (resumed != "" && $3 < resumed + 1000) times[n++] = $3
    previous = $3
  }
  END {
    if (resumed == "") { print "no tick after the stop"; exit 1 }
    for (i = 0; i < n; i++) {
      k = 0
      for (j = i; j < n && times[j] - times[i] < 200; j++) k++
      if (k > 3) { print k " ticks within 200 ms from " times[i] - resumed " ms after the stop"; bad = 1 }
    }
    if (n < 5 || n > 11) { print n " ticks in the second after the stop"; bad = 1 }
    exit bad
  }' "$work/stderr" || fail "ticks after the stop: $(grep '^tick' "$work/stderr" | tr '\n' ' ')"
echo "stopped test passed"
