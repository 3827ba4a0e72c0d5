#!/usr/bin/env bash
# After each thing a user does to the window, under openbox, it shows
# exactly the core's picture: the program stops itself as every tick starts
# (before it draws), the test acts on the stopped window and lets it run one
# tick, and at the next stop the window must equal, pixel for pixel, what the
# core draws after as many ticks with the same size changes between them
# (tools/snapshot). The acts: two covered areas uncovered at once; made lower, then only taller again; only
# wider; maximised, and restored; a storm of sizes; narrow, then only
# wider; a random walk of sizes. On a difference the pictures are kept.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 snapshot=$2

start_desktop
start_program env STRELKA_TEST_STOP_TICKS=1-100000 "$strelka_faulty"
client=$(wait_window)

tick=0      # the tick the program has stopped at, before it draws
sizes=()    # the client area's size changes, WxH@TICKS, as snapshot takes them
stopped_at() {
  [ "$(awk '{print $3}' "/proc/$program/stat" 2>/dev/null)" = T ] &&
    [ "$(grep -c '^tick ' "$work/stderr")" = "$1" ]
}
# Lets the program run its tick and waits for it to stop at the next.
run_tick() {
  kill -CONT "$program"
  tick=$((tick + 1))
  poll "$hang_ms" stopped_at "$tick" || fail "the program did not stop at tick $tick: $(tail -n 3 "$work/stderr")"
}
size() { read -r _ _ w h < <(geometry "$client") && echo "${w}x$h"; }
# What the window shows before this tick, against the core's picture.
check() {
  "$snapshot" "$((tick - 1))" "$work/expected.ppm" "${sizes[@]}"
  shows_exactly "$client" "$work/expected.ppm" "before tick $tick, after $1"
  echo "before tick $tick, after $1: exactly the core's picture ($(size))"
}
# The act takes effect once this tick has drawn, and the next tick draws
# into what came of it: both pictures are checked.
two_ticks_then_check() {
  run_tick
  check "$1"
  run_tick
  check "$1, and a tick"
}
# The size a change asked for while stopped at this tick takes effect once
# the tick has drawn.
resized() { sizes+=("$(size)@$tick"); }

# Twenty ticks of hands first, and the frame placed (the client area
# 475 x 300); the size before does not count, as nothing is drawn outside.
poll "$hang_ms" stopped_at 1 || fail "the program did not stop at tick 1: $(cat "$work/stderr")"
tick=1
until [ "$tick" -ge 20 ] && [ "$(frame_geometry "$client")" = "387 212 477 325" ]; do
  [ "$tick" -lt 200 ] || fail "the frame is at $(frame_geometry "$client") after $tick ticks"
  run_tick
done
sizes=("$(size)@0")
check "the frame was placed"

# Two areas along the hands' ray, apart, uncovered at once at the designed
# size, twenty ticks in: each holds discs that no one tick draws again, so
# each must be shown again.
"$XPROBE" uncover "$client" 188,140,32,30 226,140,32,30
two_ticks_then_check "two covered areas were uncovered at once"

"$XPROBE" resize "$client" 475 150
resized
two_ticks_then_check "it was made lower"
"$XPROBE" resize "$client" 475 300
resized
two_ticks_then_check "it was made only taller again"
"$XPROBE" resize "$client" 700 300
resized
two_ticks_then_check "it was made only wider"

wmctrl -i -r "$client" -b add,maximized_vert,maximized_horz
poll "$hang_ms" sh -c "'$XPROBE' props $client _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised"
poll "$hang_ms" sh -c "[ \"\$('$XPROBE' geometry $client | cut -d' ' -f3)\" -gt 1000 ]" || fail "not maximised: $(size)"
resized
two_ticks_then_check "it was maximised"
wmctrl -i -r "$client" -b remove,maximized_vert,maximized_horz
poll "$hang_ms" sh -c "[ \"\$('$XPROBE' geometry $client | cut -d' ' -f3-)\" = '700 300' ]" || fail "not restored: $(size)"
resized
two_ticks_then_check "it was restored"

"$XPROBE" storm "$client" 200 475 300
resized
two_ticks_then_check "a storm of 200 sizes"

# Tiny (a picture of its own), wide and low (another), then narrower and
# taller again: the wide picture has pixels enough for the last size but
# not its height, and must not be reused for it.
"$XPROBE" resize "$client" 60 40
resized
two_ticks_then_check "it was made tiny"
"$XPROBE" resize "$client" 1100 90
resized
two_ticks_then_check "it was made wide and low"
"$XPROBE" resize "$client" 300 300
resized
two_ticks_then_check "it was made narrower and taller"

# Narrow and tall (a picture of its own), then only wider: the narrow
# picture has the height but not the width, and must not be reused.
"$XPROBE" resize "$client" 60 300
resized
two_ticks_then_check "it was made narrow"
"$XPROBE" resize "$client" 475 300
resized
two_ticks_then_check "it was made only wider than a narrow picture"

# A random walk of sizes: wide and low, narrow and tall, small, large,
# maximised and back, in any order. The seed is printed, and
# STRELKA_TEST_SEED walks the same way again.
seed=${STRELKA_TEST_SEED:-$RANDOM}
RANDOM=$seed
widths=(60 120 260 475 700 1100) heights=(40 90 200 300 520 800)
for step in 1 2 3 4 5 6 7 8 9 10; do
  if [ $((RANDOM % 5)) = 0 ]; then
    before=$(size)
    wmctrl -i -r "$client" -b add,maximized_vert,maximized_horz
    poll "$hang_ms" sh -c "[ \"\$('$XPROBE' geometry $client | cut -d' ' -f3)\" -gt 1000 ]" || fail "walk: not maximised"
    resized
    two_ticks_then_check "step $step of the walk (seed $seed): maximised"
    wmctrl -i -r "$client" -b remove,maximized_vert,maximized_horz
    poll "$hang_ms" sh -c "[ \"\$('$XPROBE' geometry $client | cut -d' ' -f3- | tr ' ' x)\" = '$before' ]" ||
      fail "walk: not restored to $before: $(size)"
    resized
    two_ticks_then_check "step $step of the walk (seed $seed): restored"
  else
    "$XPROBE" resize "$client" "${widths[RANDOM % 6]}" "${heights[RANDOM % 6]}"
    resized
    two_ticks_then_check "step $step of the walk (seed $seed): $(size)"
  fi
done

kill -TERM "$program"
kill -CONT "$program"
wait_exit
[ "$code" = 0 ] || fail "exit code $code, standard error: $(tail -n 3 "$work/stderr")"
echo "interaction pictures test passed"
