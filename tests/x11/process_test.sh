#!/usr/bin/env bash
# The program as an unkind system starts it: standard streams closed or
# dead pipes, signals while its box is open, the second screen of a server,
# no RandR output, access denied. Each case ends as a user expects: shown
# and closed with 0, or the report (box or line) and 1; never a hang, a
# death by SIGPIPE or a stray line.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 strelka_faulty=$2
: >"$work/stderr"

# A pipe whose reader has gone: writing to it raises SIGPIPE. Sets `dead`.
dead_pipe() {
  exec {dead}> >(exit 0)
  local reader=$!
  poll "$hang_ms" sh -c "! kill -0 $reader 2>/dev/null" || fail "the reader did not end"
}

# Runs the program with the redirections given as a string, in the background.
start_with() {
  local redirections=$1
  shift
  eval '"$@" '"$redirections"' &'
  program=$!
  started+=($program)
}

# The streams the program was started without are /dev/null in it, not
# whatever it opened next (its X connection, say).
on_null() {
  local fd
  for fd in "$@"; do
    [ "$(readlink "/proc/$program/fd/$fd")" = /dev/null ] ||
      fail "fd $fd is $(readlink "/proc/$program/fd/$fd"), not /dev/null"
  done
}

shown_and_closed() {
  wait_window >/dev/null
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] || fail "$1: exit code $code after close"
}

box_then_one() {
  dismiss "$(wait_named "Application Error")"
  wait_exit
  [ "$code" = 1 ] || fail "$1: exit code $code, not 1"
}

# Standard error closed, on a server without RANDR (Xlib's warning about it
# used to go into the X stream).
XVFB_ARGS="-extension RANDR" start_desktop
start_with '2>&-' "$strelka"
wait_window >/dev/null
on_null 2
shown_and_closed "stderr closed, no RANDR"
stop_desktop

# On an 8-bit screen (start-up fails): streams closed, then stderr dead.
start_desktop 8
start_with '<&- >&- 2>&-' "$strelka"
wait_named "Application Error" >/dev/null
on_null 0 1 2
box_then_one "8 bits, all three streams closed"
dead_pipe
start_with '2>&$dead' "$strelka"
box_then_one "8 bits, stderr a dead pipe"
exec {dead}>&-

# The display lost, stderr dead: 1, not death by SIGPIPE.
dead_pipe
start_with '2>&$dead' "$strelka"
wait_window >/dev/null
stop_desktop
wait_exit 10000
[ "$code" = 1 ] || fail "display lost, stderr a dead pipe: exit code $code"
exec {dead}>&-

# No display at all, stderr dead.
dead_pipe
start_with '2>&$dead' env -u DISPLAY "$strelka"
wait_exit
[ "$code" = 1 ] || fail "no display, stderr a dead pipe: exit code $code"
exec {dead}>&-

# SIGTERM, SIGINT and SIGHUP end the program with 0 while its box is open,
# and leave nothing behind (the box is a window of the program's own, not a
# process of its own).
start_desktop
caption=$(basename "$strelka_faulty")
for signal in TERM INT HUP; do
  start_program env --default-signal=INT,HUP STRELKA_TEST_FAIL_TICKS=1 "$strelka_faulty"
  wait_named "$caption" >/dev/null
  [ -z "$(pgrep -P "$program")" ] || fail "the box is another process: $(pgrep -aP "$program")"
  kill -s "$signal" "$program"
  wait_exit 10000
  [ "$code" = 0 ] || fail "SIG$signal while the box is open: exit code $code"
  [ -z "$(windows_named "$caption" all)$(windows_named Form1 all)" ] || fail "SIG$signal: windows left behind"
done

# Started with SIGHUP and SIGINT ignored (as nohup and a shell's & do):
# they stay ignored, and SIGTERM still ends it with 0.
start_program env --ignore-signal=HUP,INT "$strelka"
client=$(wait_window)
kill -s HUP "$program"
kill -s INT "$program"
sleep 0.5
kill -0 "$program" 2>/dev/null || { wait_exit; fail "started with SIGHUP and SIGINT ignored, they ended it ($code)"; }
[ -n "$(find_window)" ] || fail "started with SIGHUP and SIGINT ignored: the window went"
kill -s TERM "$program"
wait_exit 10000
[ "$code" = 0 ] || fail "SIGTERM with SIGHUP and SIGINT ignored: exit code $code"

# Every RandR output off: the program needs none.
xrandr --output screen --off 2>/dev/null || true
! xrandr | grep -q '^screen connected [0-9]' || fail "the output is still on: $(xrandr)"
start_program "$strelka"
shown_and_closed "no RandR output"
stop_desktop

# The screen DISPLAY names is the one used.
XVFB_ARGS="-screen 1 800x600x24" start_display 24
screen0=$DISPLAY
start_program env DISPLAY="$screen0.1" "$strelka"
client=$(DISPLAY=$screen0.1 "$XPROBE" wait name Form1) || fail "no window on screen 1: $(cat "$work/stderr")"
[ -z "$(DISPLAY=$screen0.0 "$XPROBE" find name Form1 all)" ] || fail "a window is on screen 0"
DISPLAY=$screen0.1 "$XPROBE" delete "$client"
wait_exit
[ "$code" = 0 ] || fail "screen 1: exit code $code"
stop_display TERM

# Access denied: the reason in the one line, and 1.
start_display 24
xhost -local: >/dev/null
start_program env XAUTHORITY=/dev/null "$strelka"
wait_exit
[ "$code" = 1 ] || fail "access denied: exit code $code"
[ "$(wc -l <"$work/stderr")" = 1 ] && grep -q "^Application Error: Cannot open the display $DISPLAY: Author" "$work/stderr" ||
  fail "access denied: standard error: $(cat "$work/stderr")"
echo "process test passed"
