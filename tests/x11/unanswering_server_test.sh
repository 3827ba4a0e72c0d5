#!/usr/bin/env bash
# A server that does not answer does not hold the program: SIGTERM, SIGINT
# or SIGHUP ends it at once with 0 while it waits on a display that accepts
# the connection and never replies (a stalled ssh -X; here a socket nobody
# reads), on a server stopped (SIGSTOP) while the window is shown,
# behind another client's server grab, reading XAUTHORITY from a FIFO nobody
# writes (a device there is refused at once: the start failure test).
# Unasked, connecting has a deadline of its own: then exit 1, the line says
# why, and the time it names is the time it took (10 s, not 20).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1
deadline_s=10

# Ends the program with SIGNAL and sees it end with 0, well within the
# bound (it ends at once; the bound is for a program that does not).
ended_by() {
  local signal=$1 what=$2 from
  from=$(now_ms)
  kill -s "$signal" "$program"
  wait_exit 5000
  [ "$code" = 0 ] || fail "$what: exit code $code after SIG$signal: $(cat "$work/stderr")"
  echo "$what: SIG$signal ended it with 0 in $(($(now_ms) - from)) ms"
}
# Started with the time it lived kept in FILE (milliseconds), once it ends.
timed_program() {
  local file=$1
  shift
  start_program bash -c 'from=$(date +%s%N); "${@:2}"; code=$?; echo $((($(date +%s%N) - from) / 1000000)) >"$1"; exit $code' \
    timed "$file" "$@"
}
# The deadline is the time the line says: not before it, nor long after.
lived_to_the_deadline() {
  local lived
  lived=$(cat "$1")
  [ "$lived" -ge $((deadline_s * 1000)) ] && [ "$lived" -lt $((deadline_s * 1000 + 6000)) ] ||
    fail "$2: it ended $lived ms after its start, and its line says $deadline_s s"
}
started_on() {  # ENV... PROGRAM: started, with the signals a terminal gives
  start_program env --default-signal=INT,HUP "$@"
  sleep 0.3
  kill -0 "$program" 2>/dev/null || fail "the program ended at once: $(cat "$work/stderr")"
}

# A display that takes the connection and never answers (the X proxy
# that never accepts), with no signal: the deadline. It runs beside the
# other cases.
"$XPROXY" - "$work/silent" --silent 2>"$work/silent.log" &
silent_pid=$!
started+=("$silent_pid")
poll "$hang_ms" test -s "$work/silent" || fail "the silent display did not start: $(cat "$work/silent.log")"
silent=$(cat "$work/silent")
export DISPLAY=$silent
timed_program "$work/deadline.ms" env DISPLAY="$silent" "$strelka"
deadline_program=$program
mv "$work/stderr" "$work/deadline.stderr"
for signal in TERM INT HUP; do
  started_on DISPLAY="$silent" "$strelka"
  ended_by "$signal" "a display that never answers"
done

mkfifo "$work/fifo"
for signal in TERM INT HUP; do
  started_on XAUTHORITY="$work/fifo" "$strelka"
  ended_by "$signal" "XAUTHORITY a FIFO nobody writes"
done

start_desktop
# A display that answers, and a pipe nobody writes: unasked, the deadline's
# line names the pipe. It runs beside the other cases.
timed_program "$work/pipe.ms" env XAUTHORITY="$work/fifo" "$strelka"
pipe_program=$program pipe_display=$DISPLAY
mv "$work/stderr" "$work/pipe.stderr"
started_on "$strelka"
wait_window >/dev/null
kill -STOP "$xvfb_pid"
ended_by TERM "a stopped server"
kill -CONT "$xvfb_pid"
for signal in TERM INT; do
  started_on "$strelka"
  client=$(wait_window)
  "$XPROBE" grab 30000 &
  grabber=$!
  started+=("$grabber")
  sleep 0.3
  ended_by "$signal" "another client's grab"
  kill "$grabber"
  wait "$grabber" 2>/dev/null || true
done

program=$deadline_program
mv "$work/deadline.stderr" "$work/stderr"
if ! poll $(((deadline_s + 10) * 1000)) sh -c "! kill -0 $program 2>/dev/null"; then
  for pid in $program $(pgrep -P $program); do
    echo "DIAG $pid: $(tr '\0' ' ' </proc/$pid/cmdline) $(grep -E 'State|SigBlk|SigIgn|SigCgt|SigPnd|ShdPnd' /proc/$pid/status | tr '\n' ' ') wchan $(cat /proc/$pid/wchan)" >&2
    cat /proc/$pid/stack >&2 2>/dev/null || true
    echo "DIAG $pid sockets: $(ss -xp 2>/dev/null | grep "pid=$pid," | tr -s ' ' | tr '\n' ';' || true)" >&2
  done
  echo "DIAG silent $silent pid $silent_pid; standard error: $(cat "$work/deadline.stderr" 2>/dev/null || true); the listeners: $(ss -xlp 2>/dev/null | grep -o 'X11-unix/X[0-9]* .*' | tr -s ' ' | tr '\n' ';' || true)" >&2
fi
wait_exit $(((deadline_s + 10) * 1000))
[ "$code" = 1 ] || fail "a display that never answers: exit code $code without a signal"
grep -qx "Application Error: Cannot open the display $silent: no answer within $deadline_s s" "$work/stderr" ||
  fail "a display that never answers: standard error: $(cat "$work/stderr")"
lived_to_the_deadline "$work/deadline.ms" "a display that never answers"
echo "a display that never answers, unasked: $(cat "$work/stderr"), exit 1"
program=$pipe_program
mv "$work/pipe.stderr" "$work/stderr"
wait_exit $(((deadline_s + 10) * 1000))
[ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "Application Error: Cannot open the display $pipe_display: no answer within $deadline_s s from the display or from its authority file (XAUTHORITY) $work/fifo, a pipe" ] ||
  fail "XAUTHORITY a pipe nobody writes, unasked: exit code $code, standard error: $(cat "$work/stderr")"
lived_to_the_deadline "$work/pipe.ms" "XAUTHORITY a pipe nobody writes"
echo "XAUTHORITY a pipe nobody writes, unasked: $(cat "$work/stderr"), exit 1"
echo "unanswering server test passed"
