#!/usr/bin/env bash
# Losing the display ends the program with exit code 1 and one line on
# standard error, and runs nothing on the dead connection (tearing SDL down
# there spun at full CPU, deaf to SIGTERM): the X server ended (SIGTERM) or
# killed (SIGKILL), and the window killed with xkill, ten times each; and the
# server killed 0 to 99 ms into start-up, forty times, where the one line
# may also say that the display could not be opened, and no shared-memory
# segment may be left behind. The window destroyed by another client, then
# the server gone before the program has looked again, is a lost display
# too (as when a Wayland compositor ends), never a close.
# (A program started just before its server is killed may connect after:
# the reaper's network of its own keeps other tests' servers off that
# number.)
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 strelka_faulty=$2 rounds=${3:-10}

for ((round = 1; round <= rounds; ++round)); do
  for way in TERM KILL xkill; do
    start_desktop
    start_program "$strelka"
    client=$(wait_window)
    sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
    case $way in
      xkill) xkill -id "$client" >/dev/null ;;
      *) stop_display "$way" ;;
    esac
    # Ten seconds bound a program stuck on the dead connection.
    wait_exit 10000
    stop_desktop
    [ "$code" = 1 ] || fail "round $round, $way: exit code $code"
    [ "$(wc -l <"$work/stderr")" = 1 ] && grep -q "^$(basename "$strelka"): Lost the connection to the display :" "$work/stderr" ||
      fail "round $round, $way: standard error: $(cat "$work/stderr")"
  done
done
# Stopped, its window destroyed and its server killed, then let go: the
# destruction comes first, the connection's end right after it.
start_desktop
start_program "$strelka"
client=$(wait_window)
kill -STOP "$program"
xdotool windowclose "$client"
stop_display KILL
kill -CONT "$program"
wait_exit 10000
stop_desktop
[ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "$(basename "$strelka"): Lost the connection to the display $DISPLAY" ] ||
  fail "the window destroyed, then the server killed: exit code $code, standard error: $(cat "$work/stderr")"
# The display dies just after the program has made its first shared
# segment, before the server has it: the segment does not outlive the
# program.
shm_segments "$work/segments"
start_display 24
start_program env STRELKA_TEST_STOP_AT_SHMAT=1 "$strelka_faulty"
stopped() { [ "$(awk '{print $3}' "/proc/$program/stat" 2>/dev/null)" = T ]; }
poll "$hang_ms" stopped || fail "the test build did not stop at its segment"
stop_display KILL
kill -CONT "$program"
wait_exit 10000
[ "$code" = 1 ] || fail "the display lost at the first segment: exit code $code"
left=$(shm_left_since "$work/segments")
[ -z "$left" ] || fail "the display lost at the first segment: segments left: $left"
for ((round = 1; round <= rounds * 4; ++round)); do
  start_display 24
  start_program "$strelka"
  sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
  stop_display KILL
  wait_exit 10000
  [ "$code" = 1 ] || fail "start-up round $round: exit code $code"
  [ "$(wc -l <"$work/stderr")" = 1 ] &&
    grep -qE "^($(basename "$strelka"): Lost the connection to the display|Application Error: Cannot open the display) :" \
      "$work/stderr" || fail "start-up round $round: standard error: $(cat "$work/stderr")"
done
left=$(shm_left_since "$work/segments")
[ -z "$left" ] || fail "shared-memory segments left by starts cut short: $left"
echo "lost display test passed: $rounds rounds of each, $(cat "$work/stderr")"
