#!/usr/bin/env bash
# Memory refused at every allocation in turn: a run counts the program's
# own allocations (C++ new; SCOPE own) or every malloc (libX11's, libxcb's
# and libc's too; SCOPE all) over a scenario (start, ticks, an error box, a
# resize, ticks, close); then each allocation N of that count is refused in
# its own run, once, and from N on for good until the memory comes back
# (SIGUSR1). Each run must end one of these ways: at start-up, the
# "Application Error" line with "Out of memory", its box where one can be
# made, and exit 1; running, the "Out of memory" box, or where even the box
# cannot be made its line, and the program carries on, draws again once
# memory is back, and a close ends it with 0. Never a signal, a hang or
# another reason. Prints the table of outcomes. Where the refused allocation
# was the X libraries' own and they crash, assert, hang or call the lost
# connection's handler, the run is put down to them, by the function that
# met it, and listed (the README's platform notes name them); every other
# failure fails the test.
# Usage: refused_memory_test.sh STRELKA_FAULTY REFUSING_ALLOC.so SCOPE [WORKERS]
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/sweep.sh"
strelka=$1 refusing=$2 scope=$3 workers=${4:-$(($(nproc) * 3))}
# Thousands of runs, most of them waiting on the program: more at a time
# than CPUs. A start takes well under a second even so; where the X
# libraries hang, a run is given up after this long.
hang_ms=20000
title=$(basename "$strelka")
export STRELKA_REFUSE_SCOPE=$scope

# The scenario, on this worker's desktop: up to the resize after half a
# second of ticks, then the close. The program runs out of memory on tick 5 too,
# so that a box is open at some allocations.
scenario_start() {
  rm -f "$work/refusals"
  start_program env LD_PRELOAD="$refusing" STRELKA_REFUSE_COUNT="$work/count" STRELKA_REFUSE_LOG="$work/refusals" \
    STRELKA_TEST_FAIL_TICKS=5 "$@" "$strelka"
}

# Where the frames under a heading of the log ("refused N", "crash") were:
# the first frame neither the allocator's nor the C or C++ runtime's, as
# "program", or as "LIBRARY FUNCTION" (the first named function of that
# library from there on). With "any", whether any refusal was an X
# library's ("x" or nothing).
first_frame() {
  awk -v heading="$1" -v program="$title" '
    function lib_of(line) { sub(/\(.*/, "", line); sub(/ *\[.*/, "", line); sub(/.*\//, "", line); return line }
    function fn_of(line) { if (!sub(/^[^(]*\(/, "", line)) return ""; sub(/[+)].*/, "", line); return line }
    heading == "any" && /^refused/ { inside = 1; first = 1; next }
    heading == "any" && inside && /^end/ { inside = 0; next }
    heading == "any" && inside && first && !/refusing_alloc|libc\.so|libstdc\+\+/ {
      first = 0; if (lib_of($0) ~ /^lib(X|xcb)/) x = 1; next }
    heading == "any" { next }
    $0 ~ "^" heading { inside = 1; next }
    inside && /^end/ { exit }
    inside && found == "" && !/refusing_alloc|libc\.so|libstdc\+\+/ {
      if (index($0, "/" program "(") || index($0, "/" program "[")) { print "program"; done = 1; exit }
      found = lib_of($0)
    }
    inside && found != "" && lib_of($0) == found && fn_of($0) != "" { print found, fn_of($0); done = 1; exit }
    inside && found != "" && lib_of($0) != found { print found, "?"; done = 1; exit }
    END { if (heading == "any" && x) print "x"; else if (heading != "any" && found != "" && !done) print found, "?" }
  ' "$work/refusals" 2>/dev/null
}

# Says why a run failed, put down to the X libraries where they crashed or
# asserted, or, with one of their own allocations refused, hung, gave up
# connecting or called the lost connection's handler; else (a crash in the
# program or in the C++ runtime's unwinding for it) to the program.
failed() {
  local n=$1 mode=$2 why=$3 crash
  crash=$(first_frame crash)
  if [[ $crash == lib[Xx]* ]]; then  # libX11, libXext, libxcb
    echo "$n $mode X libraries: crashed in $crash (${why%%:*})"
  elif [ -z "$crash" ] && [ -n "$(first_frame any)" ] &&
    [[ $why == hang* || $why == *"Lost the connection"* || $why == *"no answer within"* || $why == "closed with 0:"* ]]; then
    echo "$n $mode X libraries: their allocation refused, then ${why%%:*}: $(echo "$why" | grep -o 'Lost the connection\|no answer within [0-9]* s\|neither a window nor an end\|closed with 0: [^|:]*' | head -n1) (refused in $(first_frame refused))"
  else
    echo "$n $mode FAIL: $why"
  fi
}

# One run with allocation N refused (MODE once or for-good): prints
# "N MODE OUTCOME" or "N MODE FAIL: why".
run_refused() {
  local n=$1 mode=$2 client box outcome="" line
  scenario_start STRELKA_REFUSE_AT="$n" STRELKA_REFUSE_MODE="$mode"
  # Until it is up and through a box, or it ends.
  settled() { ! kill -0 "$program" 2>/dev/null || [ -n "$(find_window)" ] || [ -n "$(windows_named "Application Error")" ]; }
  poll "$hang_ms" settled || { failed "$n" "$mode" "hang: neither a window nor an end"; return; }
  box=$(windows_named "Application Error" | head -n1)
  if [ -n "$box" ]; then
    outcome="start-up box"
    "$XPROBE" key "$box" Return
  fi
  if ! kill -0 "$program" 2>/dev/null || [ -n "$box" ]; then
    wait_exit 20000
    line=$(grep -v '^tick' "$work/stderr" || true)
    [ "$code" = 1 ] && [[ $line == "Application Error: Out of memory" ||
      $line =~ ^"Application Error: Cannot open the display "[^$'\n']*": Out of memory"$ ]] ||
      { failed "$n" "$mode" "start-up ended with $code: $(echo "$line" | head -c 300 | tr '\n' '|')"; return; }
    echo "$n $mode ${outcome:-start-up line}"
    return
  fi
  client=$(find_window)
  # Running: half a second of ticks (tick 5's box, answered), a resize, more
  # ticks; memory refused meanwhile shows as its box or its line.
  for _ in 1 2 3 4 5 6; do
    sleep 0.1
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  xdotool windowsize "$client" 400 300 2>/dev/null || true
  sleep 0.2
  kill -USR1 "$program" 2>/dev/null || true  # memory back
  for _ in 1 2 3; do
    sleep 0.2
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  if ! kill -0 "$program" 2>/dev/null; then
    wait_exit
    failed "$n" "$mode" "ended while running with $code: $(grep -v '^tick' "$work/stderr" | head -c 300 | tr '\n' '|')"
    return
  fi
  [ -z "$(windows_named "$title")" ] || { failed "$n" "$mode" "hang: a box stays open once memory is back"; return; }
  animates "$client" || { failed "$n" "$mode" "hang: no hands drawn once memory is back"; return; }
  wmctrl -c Form1
  wait_exit 20000
  other=$(grep -v -e '^tick' -e "^$title: Out of memory$" "$work/stderr" || true)
  [ "$code" = 0 ] && [ -z "$other" ] ||
    { failed "$n" "$mode" "closed with $code: $(echo "$other" | head -c 300 | tr '\n' '|')"; return; }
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
sweep "$total" "$workers" "$strelka" "$refusing" "$scope" "$workers"
echo "refused memory test passed: $(wc -l <"$work/results") runs ($scope), $(grep -c 'X libraries' "$work/results" || true) put down to the X libraries"
