#!/usr/bin/env bash
# What the program costs at rest, as numbers: on a desktop (Xvfb, openbox),
# over 6 s once it runs, at most 11 wake-ups a second (its ten ticks and a
# little) and under 1 % of a CPU (a loop that does not sleep takes 100 %).
# Beside it, a test build's ticks, 60 of them: their interval is 100 ms on
# the mean (within 3 ms, the slope of the ticks' times), so the hands turn at
# the designed pace. Both live well past the connect deadline (10 s):
# connecting's alarm is over once connected, and a close ends the program
# with 0 and nothing said.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1 strelka_faulty=$2 seconds=6

start_desktop
started_ms=$(now_ms)
start_program "$strelka"
client=$(wait_window)
rest=$program
mv "$work/stderr" "$work/rest.stderr"
start_program "$strelka_faulty"
wait_window >/dev/null
sleep 1

# Wake-ups: the times it went to sleep and was woken (voluntary switches);
# CPU: nanoseconds on a CPU (schedstat), both over the same wall time.
wakeups() { awk '/^voluntary_ctxt_switches:/ {print $2}' "/proc/$rest/status"; }
cpu_ns() { cut -d' ' -f1 "/proc/$rest/schedstat"; }
woken=$(wakeups) cpu=$(cpu_ns) from=$(now_ms)
first_tick=$(grep -c '^tick ' "$work/stderr")
sleep "$seconds"
woken=$(($(wakeups) - woken)) cpu=$(($(cpu_ns) - cpu)) took=$(($(now_ms) - from))
# Well past the deadline, still there, still drawing, silent.
past_deadline_ms=$((started_ms + 13000))
while [ "$(now_ms)" -lt "$past_deadline_ms" ]; do sleep 0.2; done
kill -0 "$rest" 2>/dev/null || { program=$rest; wait_exit; fail "the program ended with $code before 13 s: $(cat "$work/rest.stderr")"; }
ticks_now=$(grep -c '^tick ' "$work/stderr")
poll "$hang_ms" sh -c "[ \$(grep -c '^tick ' '$work/stderr') -gt $ticks_now ]" || fail "13 s after its start the ticks stopped"
kill -TERM "$program"
wait_exit
[ "$code" = 0 ] || fail "the test build ended with $code"
program=$rest
"$XPROBE" delete "$client"
wait_exit
[ "$code" = 0 ] || fail "the program ended with $code"
grep -v '^tick ' "$work/stderr" >"$work/said" || true
[ ! -s "$work/said" ] && [ ! -s "$work/rest.stderr" ] || fail "the programs wrote: $(cat "$work/said" "$work/rest.stderr")"

read -r per_second share < <(awk -v w="$woken" -v c="$cpu" -v t="$took" 'BEGIN { printf "%.2f %.3f\n", w * 1000 / t, c / (t * 1e4) }')
read -r ticks interval < <(awk -v from="$first_tick" '$1 == "tick" && $2 > from {
    n++; x = n; y = $3; sx += x; sy += y; sxx += x * x; sxy += x * y }
  END { printf "%d %.2f\n", n, (n * sxy - sx * sy) / (n * sxx - sx * sx) }' "$work/stderr")
echo "at rest over $took ms: $per_second wake-ups a second, $share % of a CPU; $ticks ticks $interval ms apart on the mean"
awk -v w="$per_second" 'BEGIN { exit !(w <= 11) }' || fail "$per_second wake-ups a second at rest, more than 11"
awk -v s="$share" 'BEGIN { exit !(s < 1) }' || fail "$share % of a CPU at rest, not under 1 %"
[ "$ticks" -ge 50 ] || fail "only $ticks ticks in $took ms"
awk -v i="$interval" 'BEGIN { exit !(i >= 97 && i <= 103) }' || fail "the ticks are $interval ms apart on the mean, not 100 +- 3"
echo "cost at rest test passed"
