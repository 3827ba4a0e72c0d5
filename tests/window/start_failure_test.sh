#!/usr/bin/env bash
# No display to be had: exit 1 at once, with one line on standard error.
. "$(dirname "$0")/lib.sh"
strelka=$1

start_program env DISPLAY=:987654 "$strelka"
wait_exit 1000
[ "$code" = 1 ] || fail "exit code $code, not 1"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "standard error is not one line: $(cat "$work/stderr")"
grep -q '^Application Error: ' "$work/stderr" || fail "unexpected message: $(cat "$work/stderr")"
echo "start failure test passed: $(cat "$work/stderr")"
