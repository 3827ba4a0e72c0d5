#!/usr/bin/env bash
# Memory refused at every allocation in turn: a run counts the program's
# own allocations (C++ new; SCOPE own) or every malloc (libxcb's and libc's
# too; SCOPE all) over a scenario (start, ticks, an error box, a resize,
# ticks, close); then each allocation N of that count is refused in its own
# run, once, and from N on for good until the memory comes back (SIGUSR1).
# Beside them, memory gone at a time rather than a count: from 2 s after
# the start, for 2 s and for good. Each run must end one of these ways: at
# start-up, the "Application Error" line with "Out of memory", its box
# where one can be made, and exit 1; running, the "Out of memory" box, or
# where even the box cannot be made its line, and the program carries on,
# draws again once memory is back, and a close ends it with 0; or, where
# libxcb closed the connection for want of memory, the line "TITLE: Out of
# memory" and exit 1. Never a signal, a hang, a silent end or another
# reason, whoever's allocation it was. Prints the table of outcomes, and
# with REFUSE_LOGS=DIR keeps each run's log of refusals and its standard
# error.
# Usage: refused_memory_test.sh STRELKA_FAULTY REFUSING_ALLOC.so SCOPE [WORKERS]
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/sweep.sh"
strelka=$1 refusing=$2 scope=$3 workers=${4:-$(($(nproc) * 3))}
# Thousands of runs, most of them waiting on the program: more at a time
# than CPUs. A start takes well under a second even so; a run that does not
# move on for this long hangs.
hang_ms=20000
title=$(basename "$strelka")
export STRELKA_REFUSE_SCOPE=$scope

# The scenario, on this worker's desktop: up to the resize after half a
# second of ticks, then the close. The program runs out of memory on tick 5
# too, so that a box is open at some allocations.
scenario_start() {
  rm -f "$work/refusals"
  start_program env LD_PRELOAD="$refusing" STRELKA_REFUSE_COUNT="$work/count" STRELKA_REFUSE_LOG="$work/refusals" \
    STRELKA_TEST_FAIL_TICKS=5 "$@" "$strelka"
}

# The lines other than ticks, on one line.
said() { grep -v '^tick' "$work/stderr" | head -c 300 | tr '\n' '|' || true; }
# Whether all it said was that libxcb closed the connection for want of
# memory (the running program's own "Out of memory" lines before it, from
# boxes, included).
closed_for_memory() {
  [ "$code" = 1 ] && [ -n "$(said)" ] && ! grep -v -e '^tick' -e "^$title: Out of memory$" "$work/stderr" >/dev/null
}

# One run with allocation N refused (MODE once or for-good), or with the
# memory gone at a time (N is then "at", MODE "2s" or "for-good"): prints
# "N MODE OUTCOME" or "N MODE FAIL: why".
run_refused() {
  local n=$1 mode=$2 client box outcome="" line
  if [ "$n" = at ]; then
    scenario_start STRELKA_REFUSE_FROM_MS=2000 STRELKA_REFUSE_FOR_MS="$([ "$mode" = 2s ] && echo 2000 || echo 0)"
  else
    scenario_start STRELKA_REFUSE_AT="$n" STRELKA_REFUSE_MODE="$mode"
  fi
  # Until it is up and through a box, or it ends.
  settled() { ! kill -0 "$program" 2>/dev/null || [ -n "$(find_window)" ] || [ -n "$(windows_named "Application Error")" ]; }
  poll "$hang_ms" settled || { echo "$n $mode FAIL: hang: neither a window nor an end"; return; }
  box=$(windows_named "Application Error" | head -n1)
  if [ -n "$box" ]; then
    outcome="start-up box"
    "$XPROBE" key "$box" Return
  fi
  if ! kill -0 "$program" 2>/dev/null || [ -n "$box" ]; then
    wait_exit "$hang_ms"
    line=$(grep -v '^tick' "$work/stderr" || true)
    if [ -z "$box" ] && closed_for_memory; then
      echo "$n $mode closed for want of memory before the window showed"
      return
    fi
    [ "$code" = 1 ] && [[ $line == "Application Error: Out of memory" ||
      $line =~ ^"Application Error: Cannot open the display "[^$'\n']*": Out of memory"$ ]] ||
      { echo "$n $mode FAIL: start-up ended with $code: $(said)"; return; }
    echo "$n $mode ${outcome:-start-up line}"
    return
  fi
  client=$(sweep_main_window "$title") || {
    echo "$n $mode FAIL: hang: the main window never shows ($(window_states | tr '\n' ';'); $(for w in $("$XPROBE" find pid "$program" all 2>/dev/null); do echo -n "$w $(xwininfo -id "$w" 2>&1 | grep -E 'Map State|Absolute|Width' | tr -s ' ' | tr '\n' ' ');"; done); $(tail -n 3 "$work/stderr" | tr '\n' ' '))"
    return
  }
  # Running: half a second of ticks (tick 5's box, answered), a resize, more
  # ticks; memory refused meanwhile shows as its box or its line. A time
  # window runs on until it is over.
  local rounds=6
  [ "$n" != at ] || rounds=30
  for ((round = 0; round < rounds; ++round)); do
    sleep 0.1
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  xdotool windowsize "$client" 400 300 2>/dev/null || true
  sleep 0.2
  [ "$n" = at ] || kill -USR1 "$program" 2>/dev/null || true  # memory back
  for _ in 1 2 3; do
    sleep 0.2
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  if ! kill -0 "$program" 2>/dev/null; then
    wait_exit
    if closed_for_memory; then
      echo "$n $mode running: closed for want of memory"
    else
      echo "$n $mode FAIL: ended while running with $code: $(said)"
    fi
    return
  fi
  if [ "$n" = at ] && [ "$mode" = for-good ]; then
    # The memory does not come back: it goes on without it, closed with 0.
    "$XPROBE" delete "$client" 2>/dev/null || true
  else
    # A box of a tick that began before the memory came back may open yet:
    # answered as it comes, while the hands are looked for.
    failed=$(sweep_draws_again "$client" "$title")
    [ -z "$failed" ] || { echo "$n $mode $failed once memory is back"; return; }
    wmctrl -c Form1 2>/dev/null || true
  fi
  wait_exit "$hang_ms"
  if closed_for_memory; then
    echo "$n $mode running: closed for want of memory"
    return
  fi
  other=$(grep -v -e '^tick' -e "^$title: Out of memory$" "$work/stderr" || true)
  [ "$code" = 0 ] && [ -z "$other" ] || { echo "$n $mode FAIL: closed with $code: $(said)"; return; }
  if grep -q "^$title: Out of memory$" "$work/stderr"; then
    [ "$(grep -c "^$title: Out of memory$" "$work/stderr")" -gt 1 ] && echo "$n $mode running: lines" ||
      echo "$n $mode running: box or line"
  else
    echo "$n $mode running: nothing to report"
  fi
}

sweep_worker

# The count, from a run of the scenario with nothing refused.
start_desktop
scenario_start
client=$(wait_window)
box=$(wait_named "$title")
"$XPROBE" key "$box" Return
xdotool windowsize "$client" 400 300
sleep 0.6
animates "$client" || fail "the counting run does not animate"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "the counting run ended with $code: $(cat "$work/stderr")"
read -r total _ <"$work/count"
[ "$total" -gt 20 ] || fail "only $total allocations counted: is the allocator preloaded?"
stop_desktop

echo "$total allocations ($scope)"
SWEEP_MORE="at 2s,at for-good" sweep "$total" "$workers" "$strelka" "$refusing" "$scope" "$workers"
echo "refused memory test passed: $(wc -l <"$work/results") runs ($scope)"
