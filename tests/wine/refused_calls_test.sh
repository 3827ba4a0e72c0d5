#!/usr/bin/env bash
# The Windows program under Wine when Windows says no: a run counts the
# program's calls of each imported USER32, GDI32 and KERNEL32 function that
# can fail (tests/support/refusing_calls.cpp) over a scenario (start, the
# tick's box of tick 5, a resize, minimise and restore, close from Form1 or
# from the taskbar); then the Kth call of each fails, once and for good, in
# a run of its own. Each run must end one of these ways: at start-up, the
# "Application Error" box (where Windows lets a box show: else its line on
# standard error) with the true reason (Windows' words for the memory it
# lacks, "Out of memory", "Not enough timers available") and exit 1;
# running, it carries on and the close ends it with 0; where Windows will
# give it no message at all, the "Application Error" box and 1. Never a
# crash, a hang, a silent end, another reason, but where the runtime itself
# ends or loses an error (its thread-local storage). And for each drawing call
# failing once, the window shows exactly the core's picture a few ticks on:
# what could not be drawn was drawn once the system let it.
# Usage: refused_calls_test.sh STRELKA_FAULTY.exe PROBE.exe [MOST]
#   MOST: of a call made more often, its first MOST, some between and its
#   last (all: every one).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/sweep.sh"
strelka_faulty=$1 probe=$2 most=${3:-all}
caption=$(basename "$strelka_faulty" .exe)
hang_ms=30000  # a start under Wine takes a second or two; a hang is given up then
export caption

# The program's boxes, with its title or, where Windows would not give
# the program file's name, the title it falls back to.
dismiss_boxes() {
  local box
  for box in $(boxes_named "$caption") $(boxes_named strelka) $(windows_named "Application Error"); do
    wmctrl -i -c "$box" 2>/dev/null || true
  done
}
no_messages() {
  [ "$code" = 1 ] && [ "$mode" = for-good ] && [[ $name == GetMessageW || $name == PeekMessageW ]] &&
    [ "$(tr -d '\r' <"$work/stderr" | grep -v -e '^tick' -e '^client ' -e '^box closed' | tail -n 1)" = \
      "Application Error: Cannot take the window's messages: Not enough memory" ]
}
# The runtime's own: what it does where Windows refuses what it alone asks
# for (the slot of thread-local storage for its exceptions, right after the
# program's own check had one; a thread-local read that loses what it was
# throwing).
runtime_refused() {
  { [ "$name" = TlsAlloc ] && [ "$code" = 3 ]; } ||
    { [[ $name == TlsGetValue || $name == TlsSetValue ]] && [ "$code" = 0 ] &&
      ! tr -d '\r' <"$work/stderr" | grep -v -e '^tick' -e '^client ' -e '^box closed' -e ': Out of memory$' \
        -e ': Unknown error$' >/dev/null; }
}
true_reason() {
  [[ $1 == "Application Error: "*"Not enough memory"* || $1 == "Application Error: Out of memory" ||
    $1 == "Application Error: Not enough timers available" ]]
}

# One scenario run: the Kth call of NAME (WHAT is NAME#K) failing once or
# for good (MODE). Prints "WHAT MODE OUTCOME" or "WHAT MODE FAIL: why".
run_scenario() {
  local what=$1 mode=$2 name=${1%#*} nth=${1##*#} form application box line
  start_program env STRELKA_REFUSE_CALL="$name" STRELKA_REFUSE_CALL_AT="$nth" STRELKA_REFUSE_CALL_MODE="$mode" \
    STRELKA_TEST_FAIL_TICKS=5 wine "$strelka_faulty"
  settled() { ! kill -0 "$program" 2>/dev/null || [ -n "$(windows_named Form1)" ] || [ -n "$(windows_named "Application Error")" ]; }
  poll "$hang_ms" settled || { echo "$what $mode FAIL: hang: neither a window nor an end"; return; }
  box=$(windows_named "Application Error" | head -n1)
  if [ -n "$box" ] || ! kill -0 "$program" 2>/dev/null; then
    if [ -n "$box" ]; then
      answered() { dismiss_boxes; ! kill -0 "$program" 2>/dev/null; }
      poll "$hang_ms" answered || { echo "$what $mode FAIL: hang: no end after the start-up box"; return; }
    fi
    ended || { echo "$what $mode FAIL: hang: no end"; return; }
    line=$(said)
    if runtime_refused; then
      echo "$what $mode start-up: the runtime's own end ($code)"
      return
    fi
    [ "$code" = 1 ] && true_reason "${line%|}" && [ "${line%|}" = "${line%%|*}" ] &&
      { [ -n "$box" ] || [ "$name" = MessageBoxW ]; } ||
      { echo "$what $mode FAIL: start-up ended with $code, ${box:+a box, }said: $line"; return; }
    echo "$what $mode start-up $([ -n "$box" ] && echo box || echo line)"
    return
  fi
  form=$(windows_named Form1 | head -n1)
  # The application's own window, of no size: by its title, or the one it
  # falls back to (until it has the program file's name again).
  application() {
    local w
    for w in $(windows_named "$caption" all) $(windows_named strelka all); do
      [ "$(geometry "$w" 2>/dev/null | cut -d' ' -f3)" = 1 ] && { echo "$w"; return; }
    done
    return 0
  }
  # Ticks, the box of tick 5 answered, a resize, minimised and restored.
  for _ in 1 2 3 4 5 6 7 8; do
    sleep 0.15
    dismiss_boxes
  done
  xdotool windowsize "$form" 500 380 2>/dev/null || true
  sleep 0.3
  xdotool windowminimize "$form" 2>/dev/null || true
  sleep 0.5
  application=$(application)
  [ -z "$application" ] || wmctrl -i -a "$application" 2>/dev/null || true
  sleep 0.5
  dismiss_boxes
  if ! kill -0 "$program" 2>/dev/null; then
    ended
    line=$(said)
    # Windows giving no message at all, for good: the loop's own end.
    if no_messages; then
      echo "$what $mode running: no messages to be had, said so, 1"
      return
    fi
    echo "$what $mode FAIL: ended while running with $code: $line"
    return
  fi
  # Closed from Form1 or from the taskbar, by turns.
  application=$(application)
  if [ $((nth % 2)) = 0 ] && [ -n "$application" ]; then
    wmctrl -i -c "$application" 2>/dev/null || true
  else
    wmctrl -c Form1 2>/dev/null || true
  fi
  closed() { dismiss_boxes; ! kill -0 "$program" 2>/dev/null; }
  if ! poll "$hang_ms" closed; then
    echo "$what $mode FAIL: hang: the close did not end it ($(windows_named Form1 all | wc -l) Form1, said: $(said))"
    return
  fi
  ended
  line=$(said)
  if no_messages; then
    echo "$what $mode running: no messages to be had, said so, 1"
    return
  fi
  other=$(tr -d '\r' <"$work/stderr" | grep -v -e '^tick' -e '^client ' -e '^box closed' -e "^$caption: Out of memory$" \
    -e "^strelka: Out of memory$" || true)
  if [ -n "$other" ] && runtime_refused; then
    echo "$what $mode running: the runtime lost the error's words"
    return
  fi
  [ "$code" = 0 ] && [ -z "$other" ] || { echo "$what $mode FAIL: closed with $code: $line"; return; }
  echo "$what $mode running"
}

# One picture run: the Kth call of a drawing function failing once; the
# program waits at tick 12, and its window must show the core's picture of
# 11 ticks.
run_picture() {
  local what=$1 name=${1%#*} nth=${1##*#} x y w h
  rm -f "$work/go"
  start_program env STRELKA_REFUSE_CALL="$name" STRELKA_REFUSE_CALL_AT="$nth" STRELKA_TEST_STOP_TICKS=12 \
    STRELKA_TEST_GO="Z:$work/go" wine "$strelka_faulty"
  shown() { [ -n "$(windows_named Form1)" ] || ! kill -0 "$program" 2>/dev/null; }
  poll "$hang_ms" shown && [ -n "$(windows_named Form1)" ] || { echo "$what picture FAIL: no window: $(said)"; return; }
  at_twelve() { [ "$(tr -d '\r' <"$work/stderr" | grep -c '^tick ')" = 12 ]; }
  poll "$hang_ms" at_twelve || { echo "$what picture FAIL: never at tick 12: $(said)"; return; }
  # (The probe finds Form1 among the desktop's windows: a busy wineserver
  # may be slow to list it.)
  probed() { wine "$probe" colours "Z:$work/probe" </dev/null >/dev/null 2>&1; }
  poll "$hang_ms" probed || { echo "$what picture FAIL: probe: $(cat "$work/probe" 2>/dev/null)"; return; }
  read -r x y _ _ < <(grep '^client' "$work/probe" | tr -d '\r' | cut -d' ' -f2-)
  # The sizes the ticks drew into, as the test build tells them (a busy
  # desktop may place the window late): the core's picture with the same
  # changes, at the last of them (what came later is not drawn yet).
  mapfile -t sizes < <(tr -d '\r' <"$work/stderr" |
    awk '$1 == "client" { n++; size = $2 "x" $3; if (size != last) print size "@" n - 1; last = size }')
  read -r w h < <(tr -d '\r' <"$work/stderr" | awk '$1 == "client" { w = $2; h = $3 } END { print w, h }')
  wine "$probe" picture 11 "Z:$work/expected.ppm" "${sizes[@]}" </dev/null >/dev/null 2>&1 ||
    { echo "$what picture FAIL: no picture drawn by the probe"; return; }
  if ! XPROBE_WAIT_MS=5000 "$XPROBE" same "root:$x,$y,$w,$h" "$work/expected.ppm" 2>"$work/same"; then
    echo "$what picture FAIL: at $x,$y, ${sizes[*]}: $(sed 's/^xprobe same: //' "$work/same" | head -c 200)"
    return
  fi
  touch "$work/go"
  wmctrl -c Form1 2>/dev/null || true
  ended || { echo "$what picture FAIL: hang: no end after the close"; return; }
  [ "$code" = 0 ] || { echo "$what picture FAIL: closed with $code: $(said)"; return; }
  echo "$what picture drawn again"
}

run_refused() {
  if [ "$2" = picture ]; then run_picture "$1"; else run_scenario "$1" "$2"; fi
}

# A worker has a desktop of its own; the wineserver is shared.
sweep_worker

start_desktop
start_wineserver

# The counts, from a run of the scenario with nothing refused.
start_program env STRELKA_REFUSE_CALLS="Z:$work/calls" STRELKA_TEST_FAIL_TICKS=5 wine "$strelka_faulty"
form=$(wait_named Form1)
poll "$hang_ms" bash -c '[ -n "$(boxes_named "$caption")" ]' || fail "the counting run shows no box at tick 5"
poll "$hang_ms" bash -c 'for box in $(boxes_named "$caption"); do wmctrl -i -c "$box"; done; [ -z "$(boxes_named "$caption")" ]' ||
  fail "the counting run's box does not close"
xdotool windowsize "$form" 500 380
sleep 0.3
xdotool windowminimize "$form"
sleep 0.5
wmctrl -F -a "$caption"
sleep 0.5
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "the counting run ended with $code: $(said)"
tr -d '\r' <"$work/calls" | awk '$2 > 0' >"$work/counts" || fail "no counts written"
[ -s "$work/counts" ] || fail "no calls counted"
stop_desktop
echo "calls of the scenario: $(awk '{ printf "%s %s, ", $1, $2 }' "$work/counts")"

# Each call (or, of one made more often, the first MOST, four between and
# the last), once and for good; and the drawing calls' pictures.
while read -r name count; do
  for ((k = 1; k <= count; ++k)); do
    if [ "$most" != all ] && [ "$k" -gt "$most" ] && [ "$k" != "$count" ] && [ $((k % ((count + 3) / 4))) != 0 ]; then
      continue
    fi
    echo "$name#$k once"
    echo "$name#$k for-good"
  done
done <"$work/counts" >"$work/cases"
for name in GetDC GetStockObject SelectObject SetDCBrushColor SetDCPenColor Ellipse; do
  for k in 1 2 3 6 9 14; do echo "$name#$k picture"; done
done >>"$work/cases"
sweep_cases "$work/cases" "$(nproc)" "$strelka_faulty" "$probe" "$most"
echo "Windows refused calls test passed: $(wc -l <"$work/results") runs"
