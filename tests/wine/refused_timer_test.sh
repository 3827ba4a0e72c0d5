#!/usr/bin/env bash
# The system refuses the timer at start-up: a box captioned "Application
# Error" saying "Not enough timers available", and exit code 1.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
strelka_refusing=$1

start_desktop
start_wineserver
start_program env STRELKA_TEST_REFUSE=timer wine "$strelka_refusing"
box=$(wait_named "Application Error")
dismiss "$box"
wait_exit
[ "$code" = 1 ] || fail "exit code $code, not 1"
[ "$(tr -d '\r' <"$work/stderr")" = "Application Error: Not enough timers available" ] ||
  fail "standard error: $(cat "$work/stderr")"
echo "Windows refused timer test passed"
