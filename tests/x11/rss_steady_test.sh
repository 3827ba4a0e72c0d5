#!/usr/bin/env bash
# A minute of running: resident memory after 10 s and after 60 s is the same
# within one page.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$program/status"; }

start_desktop
start_program "$strelka"
wait_window >/dev/null
sleep 10
early=$(rss_kb)
sleep 50
late=$(rss_kb)
echo "RSS after 10 s: $early kB, after 60 s: $late kB"
page=$(($(getconf PAGESIZE) / 1024))
[ $((late - early)) -le "$page" ] && [ $((early - late)) -le "$page" ] || fail "RSS moved by $((late - early)) kB"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
