#!/usr/bin/env bash
# The X server saying no, to each request in turn: a run through the X proxy
# counts the program's requests of each kind over a scenario (start, ticks,
# an error box, a resize, ticks, close); then the Kth request of each kind
# is refused in a run of its own, with BadAlloc (which the protocol allows
# of any request: the server short of memory) and with the kind's natural
# error, and the connection is cut there. Each run must end one of these
# ways: at start-up, the "Application Error" box or line with the true
# reason ("Out of memory" for BadAlloc, the error's own words for another,
# the lost connection for a cut), and exit 1; running, one line or the box
# for it, and the program carries on, draws again, and a close ends it
# with 0; cut while running, the lost connection's line and exit 1. Never a
# signal, a hang, a silent end, another reason, or a segment left.
# Prints the table of outcomes.
# Usage: refused_requests_test.sh STRELKA_FAULTY [WORKERS] [KINDS]
#   KINDS: at most this many cases of each kind (all: every one); CI runs a
#   sample that still reaches every kind (make check-all runs them all).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/proxy.sh"
. "$(dirname "$0")/../harness/sweep.sh"
strelka=$1 workers=${2:-$(($(nproc) * 3))} most=${3:-all}
hang_ms=20000
title=$(basename "$strelka")

# Each kind's error when the server refuses it for a reason of its own.
declare -A natural=(
  [CreateWindow]=BadMatch [ChangeProperty]=BadAtom [GetProperty]=BadWindow [MapWindow]=BadWindow
  [ConfigureWindow]=BadValue [InternAtom]=BadValue [CreateGC]=BadMatch
  [ChangeGC]=BadValue [CreateColormap]=BadMatch [OpenFont]=BadName [QueryTextExtents]=BadFont
  [ListFonts]=BadAlloc [GetKeyboardMapping]=BadValue [GetInputFocus]=BadAlloc [QueryExtension]=BadAlloc
  [PutImage]=BadMatch [ImageText16]=BadMatch [PolyRectangle]=BadGC [PolyFillRectangle]=BadGC
  # A window or GC of its own that the server says is not there is gone,
  # which a refusal in the proxy (the resource kept) cannot stand for.
  [DestroyWindow]=BadAlloc [FreeGC]=BadAlloc
  [AllocColor]=BadColor [MIT-SHM.Attach]=BadAccess [MIT-SHM.PutImage]=BadValue
  [MIT-SHM.Detach]=MIT-SHM.BadShmSeg
)
# Each error's words, as the program's lines give them.
declare -A words=(
  [BadValue]="BadValue (integer parameter out of range for operation)" [BadWindow]="BadWindow (invalid Window parameter)"
  [BadAtom]="BadAtom (invalid Atom parameter)" [BadFont]="BadFont (invalid Font parameter)"
  [BadMatch]="BadMatch (invalid parameter attributes)" [BadAccess]="BadAccess (attempt to access private resource denied)"
  [BadAlloc]="Out of memory" [BadColor]="BadColor (invalid Colormap parameter)" [BadGC]="BadGC (invalid GC parameter)"
  [BadName]="BadName (named color or font does not exist)"
  [MIT-SHM.BadShmSeg]="BadShmSeg (invalid shared segment parameter)"
)

said() { grep -v '^tick' "$work/stderr" | head -c 300 | tr '\n' '|' || true; }
# Ended with 1 and the lost connection's line, last (a box's line before it).
lost() {
  [ "$code" = 1 ] && [ "$(grep -v '^tick' "$work/stderr" | tail -n 1)" = "$title: Lost the connection to the display $proxied" ] &&
    ! grep -v -e '^tick' -e "^$title: Out of memory$" -e "^$title: Lost the connection" "$work/stderr" >/dev/null
}

# One run: the Kth request of KIND (WHAT is KIND#K) refused with HOW (an
# error's name, or cut). Prints "WHAT HOW OUTCOME" or "WHAT HOW FAIL: why".
run_refused() {
  local what=$1 how=$2 kind=${1%#*} nth=${1##*#} client box outcome="" line reason lines
  [ -z "${proxy_pid:-}" ] || stop_proxy
  if [ "$how" = cut ]; then start_proxy --cut "$kind" "$nth"; else start_proxy --refuse "$kind" "$nth" "$how"; fi
  start_program env DISPLAY="$proxied" STRELKA_TEST_FAIL_TICKS=5 "$strelka"
  settled() { ! kill -0 "$program" 2>/dev/null || [ -n "$(find_window)" ] || [ -n "$(windows_named "Application Error")" ]; }
  poll "$hang_ms" settled || { echo "$what $how FAIL: hang: neither a window nor an end"; return; }
  reason=${words[$how]:-}
  box=$(windows_named "Application Error" | head -n1)
  if [ -n "$box" ]; then
    outcome="start-up box"
    "$XPROBE" key "$box" Return
  fi
  if ! kill -0 "$program" 2>/dev/null || [ -n "$box" ]; then
    wait_exit "$hang_ms"
    line=$(grep -v '^tick' "$work/stderr" || true)
    if [ "$how" = cut ]; then
      [ "$code" = 1 ] && [[ $line == "$title: Lost the connection to the display $proxied" ||
        $line == "Application Error: Cannot open the display $proxied: the display closed the connection" ]] ||
        { echo "$what $how FAIL: cut at start-up, ended with $code: $(said)"; return; }
      echo "$what $how start-up: lost the connection"
      return
    fi
    [ "$code" = 1 ] && [[ $line == "Application Error: "* && $line == *"$reason"* && $line != *$'\n'* ]] ||
      { echo "$what $how FAIL: start-up ended with $code: $(said)"; return; }
    echo "$what $how ${outcome:-start-up line}"
    return
  fi
  client=$(sweep_main_window "$title") || { echo "$what $how FAIL: hang: the main window never shows"; return; }
  for _ in 1 2 3 4 5 6; do
    sleep 0.1
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  xdotool windowsize "$client" 400 300 2>/dev/null || true
  for _ in 1 2 3; do
    sleep 0.2
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  if ! kill -0 "$program" 2>/dev/null; then
    wait_exit
    if [ "$how" = cut ] && lost; then
      echo "$what $how running: lost the connection"
    else
      echo "$what $how FAIL: ended while running with $code: $(said)"
    fi
    return
  fi
  [ "$how" != cut ] || ! grep -q "^cut at " "$work/requests" || { echo "$what $how FAIL: cut, and it runs on"; return; }
  # (A cut may come yet: the program has then ended.)
  failed=$(sweep_draws_again "$client" "$title")
  [ -z "$failed" ] || { echo "$what $how $failed"; return; }
  "$XPROBE" delete "$client" 2>/dev/null || true
  wait_exit "$hang_ms"
  if [ "$how" = cut ] && lost; then
    echo "$what $how running: lost the connection"
    return
  fi
  # What it said: the box's line, or the refused request's error, a line
  # (each kind a few times at most).
  lines=$(grep -v -e '^tick' -e "^$title: Out of memory$" \
    -e "^$title: X error: ${words[$how]:-none} (request [0-9.]*)\(, again: not written again\)\?$" \
    -e "^$title: X error: BadAlloc (insufficient resources for operation) (request [0-9.]*)\(, again: not written again\)\?$" \
    "$work/stderr" || true)
  [ "$code" = 0 ] && [ -z "$lines" ] || { echo "$what $how FAIL: closed with $code: $(said)"; return; }
  if ! grep -q "^\(refused\|cut\) " "$work/requests"; then
    echo "$what $how running: not reached"
  elif grep -q -e "X error" -e "^$title: Out of memory$" "$work/stderr"; then
    echo "$what $how running: one line or the box"
  else
    echo "$what $how running: nothing to say"
  fi
}

sweep_worker

# The count, from a run of the scenario with nothing refused.
start_desktop
start_proxy
start_program env DISPLAY="$proxied" STRELKA_TEST_FAIL_TICKS=5 "$strelka"
client=$(wait_window)
"$XPROBE" key "$(wait_named "$title")" Return
xdotool windowsize "$client" 400 300
sleep 0.6
animates "$client" || fail "the counting run does not animate"
"$XPROBE" delete "$client"
wait_exit
[ "$code" = 0 ] || fail "the counting run ended with $code: $(cat "$work/stderr")"
stop_proxy
stop_desktop
awk '{ print $2 }' "$work/requests" | sort | uniq -c | sort -rn >"$work/kinds"
echo "requests of the scenario, by kind: $(awk '{ printf "%s %s, ", $2, $1 }' "$work/kinds")"

# Every request of each kind (or the first MOST of a kind, and its last),
# refused both ways and cut.
while read -r count kind; do
  for ((k = 1; k <= count; ++k)); do
    [ "$most" = all ] || [ "$k" -le "$most" ] || [ "$k" = "$count" ] || continue
    echo "$kind#$k BadAlloc"
    [ "${natural[$kind]:-BadAlloc}" = BadAlloc ] || echo "$kind#$k ${natural[$kind]}"
    echo "$kind#$k cut"
  done
done <"$work/kinds" >"$work/cases"
sweep_cases "$work/cases" "$workers" "$strelka" "$workers" "$most"
echo "refused requests test passed: $(wc -l <"$work/results") runs"
