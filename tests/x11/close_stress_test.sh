#!/usr/bin/env bash
# Closing under load: many real closes through the window manager, several
# at a time, each at-once group on its own display and window manager, at
# moments from right after the map to a second later, and right after a tick
# or within the tick interval that follows. Every close must end the program
# with 0 and nothing on standard error.
# Usage: close_stress_test.sh STRELKA STRELKA_FAULTY [CLOSES [AT_ONCE]]
# It runs itself pinned to two of the CPUs it is given, and says which.
if [ -z "${STRESS_PINNED:-}" ]; then
  . "$(dirname "$0")/../harness/cpus.sh"
  cpus=$(two_cpus)
  echo "pinned to CPUs $cpus of $(awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status)"
  STRESS_PINNED=1 exec taskset -c "$cpus" bash "$0" "$@"
fi
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 strelka_faulty=$2 closes=${3:-200} at_once=${4:-8}

# One worker: its own desktop, closes number FIRST, FIRST + AT_ONCE, ...
# below CLOSES. Prints one line a close: "ok ..." or "FAIL ...".
if [ "${STRESS_WORKER:-}" ]; then
  trap 'echo "worker stopped at line $LINENO: $BASH_COMMAND" >&2' ERR
  start_desktop
  for ((n = STRESS_WORKER - 1; n < closes; n += at_once)); do
    case $((n % 4)) in
      0) moment="right after the map" ;;
      1) moment="$((RANDOM % 1000)) ms after the map" ;;
      2) moment="right after tick $((1 + RANDOM % 5))" ;;
      3) moment="$((RANDOM % 100)) ms after tick $((1 + RANDOM % 5))" ;;
    esac
    if [[ $moment == *tick* ]]; then
      # The test build tells each tick through a FIFO, read as it comes.
      rm -f "$work/ticks"
      mkfifo "$work/ticks"
      exec {ticks}<>"$work/ticks"
      start_program env STRELKA_TEST_TICK_LOG="$work/ticks" "$strelka_faulty"
      wanted=${moment##* }
      while read -r -t 60 -u "$ticks" word number _ && [ "$word $number" != "tick $wanted" ]; do :; done
    else
      start_program "$strelka"
      wait_window >/dev/null
    fi
    case $moment in
      [0-9]*) sleep "$(awk -v ms="${moment%% *}" 'BEGIN { print ms / 1000 }')" ;;
    esac
    wmctrl -c Form1 || true
    wait_exit
    [[ $moment == *tick* ]] && exec {ticks}<&-
    if [ "$code" = 0 ] && [ ! -s "$work/stderr" ]; then
      echo "ok close $n, $moment"
    else
      echo "FAIL close $n, $moment: exit $code, standard error: $(tr '\n' ' ' <"$work/stderr")"
    fi
  done
  exit 0
fi

results=$work/results
for ((w = 1; w <= at_once; ++w)); do
  STRESS_WORKER=$w bash "$0" "$@" >"$results.$w" 2>"$results.$w.err" &
  started+=($!)
done
for pid in "${started[@]}"; do wait "$pid" || echo "a worker ended with $?"; done
started=()
cat "$results".*[0-9] >"$results"
clean=$(grep -c '^ok ' "$results" || true)
grep '^FAIL ' "$results" || true
for ((w = 1; w <= at_once; ++w)); do
  if [ -s "$results.$w.err" ]; then echo "worker $w: $(tail -n 3 "$results.$w.err")"; fi
done
echo "$clean of $closes closes ended with 0 and nothing on standard error ($at_once at a time)"
[ "$clean" = "$closes" ] || fail "not every close was clean"
