#!/usr/bin/env bash
# The server refuses the window at start-up (BadMatch): an "Application Error" box, one line
# on standard error, and exit code 1 once the box is dismissed.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka_refusing=$1

start_desktop
start_program env STRELKA_TEST_REFUSE=window "$strelka_refusing"
dismiss "$(wait_named "Application Error")"
wait_exit
[ "$code" = 1 ] || fail "exit code $code, not 1"
[ "$(cat "$work/stderr")" = "Application Error: Cannot create the window: BadMatch (invalid parameter attributes)" ] ||
  fail "standard error: $(cat "$work/stderr")"
echo "refused window test passed"
