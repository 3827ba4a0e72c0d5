#!/usr/bin/env bash
# The kernel saying no, to each system call in turn: a run under strace
# counts the program's system calls over a scenario (start, ticks, an error
# box, a resize, ticks, close); then the Kth call of each kind fails with
# each of its natural errors, in a run of its own (strace's fault
# injection). Each run must end one of these ways: the loader's own report
# (a library it could not map) and 127; at start-up, the "Application
# Error" box or line with the true reason (the error's own words, "Out of
# memory" for ENOMEM, or the connection's end) and exit 1; running, the
# program carries on, draws again and a close ends it with 0, or, where the
# call was the connection's own, the lost connection's line and 1. Never a
# signal, a hang, a silent end, another reason, or a shared-memory segment
# left. The calls the loader and the C library make before the program's
# entry (its first call is the readlink of its own file) are theirs, and
# left out. Prints the table of outcomes.
# Usage: refused_calls_test.sh STRELKA_FAULTY [WORKERS] [MOST]
#   MOST: of a call made more often, only the first MOST, some between and
#   the last (all: every one).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/sweep.sh"
strelka=$1 workers=${2:-$(($(nproc) * 3))} most=${3:-all}
hang_ms=20000
title=$(basename "$strelka")
export STRELKA_TEST_FAIL_TICKS=5

# The errors each call is known to give for reasons of its own (not for a
# wrong argument); calls that cannot fail, or only within the C library's
# own start, are left out.
declare -A natural=(
  [mmap]=ENOMEM [mprotect]=ENOMEM [munmap]=ENOMEM [poll]="EINTR ENOMEM" [recvmsg]="ECONNRESET ENOMEM"
  [recvfrom]="ECONNRESET EINTR" [writev]="EPIPE ECONNRESET" [write]="EIO ENOSPC EPIPE" [read]="EIO EINTR"
  [pread64]=EIO [openat]="EMFILE EACCES" [close]="EIO EINTR" [newfstatat]="EACCES ENOMEM"
  [fcntl]="EBADF EMFILE" [dup2]="EBUSY EINTR" [socket]="EMFILE ENFILE ENOBUFS"
  [connect]="ECONNREFUSED EAGAIN ETIMEDOUT" [shmget]="ENOMEM ENOSPC EACCES" [shmat]="ENOMEM EACCES"
  [shmctl]="EINVAL EPERM" [shmdt]=EINVAL [readlink]="ENOENT EACCES" [memfd_create]="EMFILE ENOMEM"
  [getpeername]="ENOBUFS ENOTCONN" [getrandom]="EAGAIN EINTR" [shutdown]=ENOTCONN
)
# (futex is the C library's own locking, which aborts on purpose on an
# answer it does not know.)
# The calls whose failure ends the connection (libxcb's reading, writing
# and waiting to write): the lost connection's line, or, for ENOMEM, the
# out-of-memory line.
connection_calls=" recvmsg recvfrom writev poll "
# Each error's words.
words() { perl -e '$! = $ARGV[0]; print "$!"' "$(errno_number "$1")"; }
errno_number() { perl -MErrno -e 'print &{"Errno::$ARGV[0]"}' "$1"; }

said() { grep -v '^tick' "$work/stderr" | head -c 300 | tr '\n' '|' || true; }
lost() {
  local last="$title: Lost the connection to the display $DISPLAY"
  [ "$1" != ENOMEM ] || last="$title: Out of memory"
  [ "$code" = 1 ] && [ "$(grep -v '^tick' "$work/stderr" | tail -n 1)" = "$last" ] &&
    ! grep -v -e '^tick' -e "^$title: Out of memory$" -e "^$title: Lost the connection" "$work/stderr" >/dev/null
}
# The program itself, strace's child.
pid_of_program() { pgrep -P "$program" | head -n1; }
find_main() { windows_named Form1 | head -n1; }

# One run: the Kth call of NAME (WHAT is NAME#K) failing with ERRNO.
run_refused() {
  local what=$1 errno=$2 name=${1%#*} nth=${1##*#} client box outcome="" line reason
  shm_segments "$work/segments"
  start_program strace -f -qq --seccomp-bpf -o /dev/null -e trace="$name" -e inject="$name:error=$errno:when=$nth" \
    "$strelka"
  # (A box of its own says it runs, its window perhaps not yet managed on
  # a machine this busy.)
  settled() {
    ! kill -0 "$program" 2>/dev/null || [ -n "$(find_main)" ] || [ -n "$(windows_named "Application Error")" ] ||
      [ -n "$(windows_named "$title")" ]
  }
  poll "$hang_ms" settled || { echo "$what $errno FAIL: hang: neither a window nor an end"; return; }
  reason=$(words "$errno")
  [ "$errno" != ENOMEM ] || reason="Out of memory"
  box=$(windows_named "Application Error" | head -n1)
  if [ -n "$box" ]; then
    outcome="start-up box"
    "$XPROBE" key "$box" Return
  fi
  if ! kill -0 "$program" 2>/dev/null || [ -n "$box" ]; then
    wait_exit "$hang_ms"
    line=$(grep -v '^tick' "$work/stderr" || true)
    if [ "$code" = 127 ] && [[ $line == *"error while loading shared libraries"* ]]; then
      echo "$what $errno start-up: the loader's own report"
    elif [ "$code" = 1 ] && { [[ $connection_calls == *" $name "* ]] && lost "$errno" ||
      [[ $line == "Application Error: Cannot open the display $DISPLAY: the display closed the connection" ]]; }; then
      echo "$what $errno start-up: the connection's end"
    elif [ "$code" = 1 ] && [[ $line == "Application Error: "* && $line == *"$reason"* && $line != *$'\n'* ]]; then
      echo "$what $errno ${outcome:-start-up line}"
    else
      echo "$what $errno FAIL: start-up ended with $code: $(said)"
    fi
    left=$(shm_left_since "$work/segments")
    [ -z "$left" ] || echo "$what $errno FAIL: segments left: $left"
    return
  fi
  main_shown() {
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
    ! kill -0 "$program" 2>/dev/null || [ -n "$(find_main)" ]
  }
  # Openbox under load now and then leaves a map request alone until another
  # event wakes it: a window of the probe's own does.
  poll 5000 main_shown || "$XPROBE" wm-ready >/dev/null 2>&1 || true
  poll "$hang_ms" main_shown || { echo "$what $errno FAIL: hang: the main window never shows"; return; }
  client=$(find_main)
  for _ in 1 2 3 4 5 6; do
    sleep 0.1
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  xdotool windowsize "$client" 400 300 2>/dev/null || true
  for _ in 1 2 3; do
    sleep 0.2
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
  done
  if kill -0 "$program" 2>/dev/null; then
    failed=$(sweep_draws_again "$client" "$title")
    [ -z "$failed" ] || { echo "$what $errno $failed"; return; }
    "$XPROBE" delete "$client" 2>/dev/null || true
  fi
  wait_exit "$hang_ms"
  if [[ $connection_calls == *" $name "* ]] && lost "$errno"; then
    outcome="running: the connection's end"
  elif [ "$code" = 0 ] && ! grep -v -e '^tick' -e "^$title: Out of memory$" -e "^$title: X error: " "$work/stderr" >/dev/null; then
    outcome="running: carried on"
  else
    outcome="FAIL: ended while running with $code: $(said)"
  fi
  left=$(shm_left_since "$work/segments")
  [ -z "$left" ] || outcome="FAIL: segments left: $left"
  echo "$what $errno $outcome"
}

sweep_worker

# The count, from a run of the scenario with nothing failing.
start_desktop
start_program strace -f -qq -o "$work/trace" "$strelka"
client=$(wait_named Form1)
"$XPROBE" key "$(wait_named "$title")" Return
xdotool windowsize "$client" 400 300
sleep 0.6
animates "$client" || fail "the counting run does not animate"
"$XPROBE" delete "$client"
wait_exit
[ "$code" = 0 ] || fail "the counting run ended with $code: $(cat "$work/stderr")"
stop_desktop
sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' "$work/trace" >"$work/names"
sort "$work/names" | uniq -c | sort -rn >"$work/calls"
echo "system calls of the scenario: $(awk '{ printf "%s %s, ", $2, $1 }' "$work/calls")"
# How many of each came before the program's entry.
awk '$1 == "readlink" { exit } { before[$1]++ } END { for (name in before) print name, before[name] }' "$work/names" \
  >"$work/before"
declare -A before=()
while read -r name count; do before[$name]=$count; done <"$work/before"

# Each occurrence of each call (or, of one made more often, the first MOST,
# four between and the last), with each of its errors.
while read -r count name; do
  [ -n "${natural[$name]:-}" ] || continue
  for ((k = ${before[$name]:-0} + 1; k <= count; ++k)); do
    if [ "$most" != all ] && [ "$k" -gt "$most" ] && [ "$k" != "$count" ] &&
      [ $((k % ((count + 3) / 4))) != 0 ]; then
      continue
    fi
    for errno in ${natural[$name]}; do echo "$name#$k $errno"; done
  done
done <"$work/calls" >"$work/cases"
sweep_cases "$work/cases" "$workers" "$strelka" "$workers" "$most"
echo "refused calls test passed: $(wc -l <"$work/results") runs"
