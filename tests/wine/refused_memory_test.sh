#!/usr/bin/env bash
# The Windows program under Wine, its own allocations refused in turn: a run
# counts them over a scenario (start, ticks, the box of tick 5, close);
# then each allocation N of that count is refused in its own run, once, and
# from N on for good until memory is back. Each run ends one of these ways:
# at start-up the "Application Error" box saying "Out of memory" and exit 1;
# running, the "Out of memory" box (or nothing to report), the program
# carries on once memory is back and a close ends it with 0. Never a crash,
# a hang or another reason. Prints the table of outcomes.
# Usage: refused_memory_test.sh STRELKA_FAULTY.exe
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/sweep.sh"
strelka_faulty=$1
caption=$(basename "$strelka_faulty" .exe)
hang_ms=30000  # a start under Wine takes a second or two; a hang is given up then
back=$work/memory-back
export caption

scenario_start() {
  rm -f "$back"
  start_program env STRELKA_REFUSE_COUNT="Z:$work/count" STRELKA_REFUSE_BACK="Z:$back" STRELKA_TEST_FAIL_TICKS=5 "$@" \
    wine "$strelka_faulty"
}
# Closed through the window manager, which needs no focus (a key may reach
# a box before Wine has given it the focus, and be lost).
dismiss_boxes() {
  local box
  for box in $(boxes_named "$caption") $(windows_named "Application Error"); do
    wmctrl -i -c "$box" 2>/dev/null || true
  done
}

# One run: prints "N MODE OUTCOME" or "N MODE FAIL: why".
run_refused() {
  local n=$1 mode=$2 box
  scenario_start STRELKA_REFUSE_AT="$n" STRELKA_REFUSE_MODE="$mode"
  settled() { ! kill -0 "$program" 2>/dev/null || [ -n "$(windows_named Form1)" ] || [ -n "$(windows_named "Application Error")" ]; }
  poll "$hang_ms" settled || { echo "$n $mode FAIL: hang: neither a window nor an end"; return; }
  box=$(windows_named "Application Error" | head -n1)
  if [ -n "$box" ] || ! kill -0 "$program" 2>/dev/null; then
    if [ -n "$box" ]; then
      answered() { dismiss_boxes; ! kill -0 "$program" 2>/dev/null; }
      poll "$hang_ms" answered || { echo "$n $mode FAIL: hang: no end after the start-up box"; return; }
    fi
    ended || { echo "$n $mode FAIL: hang: no end"; return; }
    [ "$code" = 1 ] && [ "$(said)" = "Application Error: Out of memory|" ] && [ -n "$box" ] ||
      { echo "$n $mode FAIL: start-up ended with $code, ${box:+a box, }said: $(said)"; return; }
    echo "$n $mode start-up box"
    return
  fi
  for _ in 1 2 3 4 5 6 7 8; do
    sleep 0.15
    dismiss_boxes
  done
  touch "$back"  # memory back
  # Its boxes answered as they come, it draws again: ticks go on with no box.
  local ticks=-1 until=$(($(now_ms) + hang_ms))
  while :; do
    if ! kill -0 "$program" 2>/dev/null; then
      ended
      # Start-up can fail once Form1 shows too (its timer is made then).
      [ "$code" = 1 ] && [ "$(said)" = "Application Error: Out of memory|" ] && { echo "$n $mode start-up box"; return; }
      echo "$n $mode FAIL: ended while running with $code: $(said)"
      return
    fi
    dismiss_boxes
    if [ -z "$(boxes_named "$caption")" ]; then
      local now
      now=$(tr -d '\r' <"$work/stderr" | grep -c '^tick' || true)
      [ "$ticks" -ge 0 ] || ticks=$now
      [ "$now" -lt $((ticks + 3)) ] || break
    fi
    [ "$(now_ms)" -lt "$until" ] || {
      echo "$n $mode FAIL: hang: no ticks with no box once memory is back ($(boxes_named "$caption" | wc -l) boxes, $(windows_named "Application Error" | wc -l) start-up boxes, ticks $ticks then $(tr -d '\r' <"$work/stderr" | grep -c '^tick' || true), said: $(said))"
      return
    }
    sleep 0.1
  done
  wmctrl -c Form1
  ended || { echo "$n $mode FAIL: hang: no end after the close"; return; }
  [ "$code" = 0 ] || { echo "$n $mode FAIL: closed with $code: $(said)"; return; }
  echo "$n $mode running"
}

# A worker has a desktop of its own; the wineserver is shared.
sweep_worker

start_desktop
start_wineserver

# The count, from a run with nothing refused.
scenario_start
wait_named Form1 >/dev/null
poll "$hang_ms" bash -c '[ -n "$(boxes_named "$caption")" ]' || fail "the counting run shows no box at tick 5"
poll "$hang_ms" bash -c 'for box in $(boxes_named "$caption"); do wmctrl -i -c "$box"; done; [ -z "$(boxes_named "$caption")" ]' ||
  fail "the counting run's box does not close"
sleep 0.3
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "the counting run ended with $code: $(said)"
read -r total <"$work/count" || fail "no count written"
[ "$total" -gt 10 ] || fail "only $total allocations counted"
stop_desktop

workers=$(nproc)
echo "$total allocations of the program's own"
sweep "$total" "$workers" "$strelka_faulty"
echo "Windows refused memory test passed: $(wc -l <"$work/results") runs"
