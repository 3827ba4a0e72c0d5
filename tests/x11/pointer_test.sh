#!/usr/bin/env bash
# The pointer moving over the screen (200 times a second, through the input
# devices, as a mouse does) does not wake the program: it sleeps no more
# often than at rest, where only its ticks wake it. Counted in wake-ups
# (voluntary context switches), not in time. The window still closes.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 pointer=$2

wakeups() { awk '/^voluntary_ctxt_switches:/ {print $2}' "/proc/$program/status"; }
over() { local before after; before=$(wakeups); sleep 3; after=$(wakeups); echo $((after - before)); }

start_desktop
start_program "$strelka"
wait_window >/dev/null
sleep 1
at_rest=$(over)
"$pointer" 1000 800 &
mover=$!
started+=($mover)
sleep 0.5
moving=$(over)
kill "$mover"
echo "wake-ups in 3 s: $at_rest at rest, $moving with the pointer moving"
[ "$moving" -le $((at_rest * 3 / 2 + 10)) ] || fail "the moving pointer woke the program $moving times, against $at_rest at rest"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
echo "pointer test passed"
