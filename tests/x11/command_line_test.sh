#!/usr/bin/env bash
# The command line, answered without a display: --version prints the name
# and version, --help a short usage, both on standard output with 0; any
# other argument is one line on standard error with a hint to --help, and 2,
# with no window (DISPLAY names a display that would answer); an answer
# that cannot be written (standard output closed) is 1, not 0.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 version=$2

start_display 24
while IFS='@' read -r args code out err; do
  # shellcheck disable=SC2086
  env -u DISPLAY "$strelka" $args >"$work/out" 2>"$work/err" && got=0 || got=$?
  [ "$got" = "$code" ] || fail "strelka $args: exit code $got, not $code"
  [ -z "$out" ] && [ -s "$work/out" ] && fail "strelka $args: standard output: $(cat "$work/out")"
  [ -z "$out" ] || head -n1 "$work/out" | grep -qx "$out" || fail "strelka $args: standard output: $(cat "$work/out")"
  [ -z "$err" ] && [ -s "$work/err" ] && fail "strelka $args: standard error: $(cat "$work/err")"
  [ -z "$err" ] || { [ "$(wc -l <"$work/err")" = 1 ] && grep -qx "$err" "$work/err"; } ||
    fail "strelka $args: standard error: $(cat "$work/err")"
  # With a display at hand, no window either.
  [ "$code" = 2 ] || continue
  # shellcheck disable=SC2086
  start_program "$strelka" $args
  wait_exit
  [ "$code" = 2 ] && [ -z "$("$XPROBE" find name Form1 all)" ] || fail "strelka $args with a display: exit $code"
done <<CASES
--version@0@strelka $version@
--help@0@Usage: strelka \[--help | --version\]@
--bogus@2@@strelka: unknown argument "--bogus"; strelka --help tells what there is
-h@2@@strelka: unknown argument "-h"; strelka --help tells what there is
--version extra@2@@strelka: unknown argument "extra"; strelka --help tells what there is
--one --two@2@@strelka: unknown argument "--one"; strelka --help tells what there is
--help --version@2@@strelka: unknown argument "--version"; strelka --help tells what there is
CASES
env -u DISPLAY "$strelka" --version >&- 2>"$work/err" && fail "--version with standard output closed: exit 0"
grep -q "cannot write" "$work/err" || fail "--version with standard output closed: $(cat "$work/err")"
env -u DISPLAY "$strelka" --help | grep -q -- '--version' || fail "--help does not tell of --version"
echo "command line test passed"
