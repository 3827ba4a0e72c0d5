#!/usr/bin/env bash
# Resizes, minimise and restore, maximise and back, during ticks: the program
# keeps running and drawing, and closes with 0. (Also run under the
# sanitizers, where any stray write would end it.) Then, with no window
# manager between, 30,000 size changes at once: the program follows them
# without a round trip each, so a close sent after them ends it within 2 s.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1
ticks() { grep -c '^tick' "$work/stderr" || true; }

start_desktop
start_program "$strelka_faulty"
client=$(wait_window)
alive() { kill -0 "$program" 2>/dev/null || fail "the program ended: $(wait "$program"; echo "exit $?") $(tail -n 5 "$work/stderr")"; }
for round in 1 2 3 4 5 6; do
  for size in "100 80" "640 480" "20 20" "300 300" "1000 700" "475 300"; do
    alive
    xdotool windowsize "$client" $size
    sleep 0.03
  done
  wmctrl -r Form1 -b add,maximized_vert,maximized_horz
  sleep 0.1
  wmctrl -r Form1 -b remove,maximized_vert,maximized_horz
  xdotool windowminimize "$client"
  sleep 0.1
  wmctrl -a Form1
  sleep 0.1
  alive
done

before=$(ticks)
poll "$hang_ms" bash -c "[ \$(grep -c '^tick' $work/stderr) -ge $((before + 3)) ]" || fail "ticks stopped"
client=$(find_window)
xdotool windowsize --sync "$client" 475 300 || true
poll "$hang_ms" hand_drawn "$client" || fail "no hand drawn after the storm"
# What the server holds goes back down: of the pictures of all those sizes,
# only the last one's memory is still shared (the test has an IPC namespace
# of its own, shared with its server).
held() { ipcs -m | awk '$6 ~ /^[0-9]+$/ && $6 > 0' | wc -l; }
poll "$hang_ms" bash -c "[ \$(ipcs -m | awk '\$6 ~ /^[0-9]+\$/ && \$6 > 0' | wc -l) -le 1 ]" ||
  fail "after the storm $(held) shared segments are still attached: $(ipcs -m | tail -n +4 | head -n 5)"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
grep -v '^tick' "$work/stderr" && fail "unexpected output"
stop_desktop

start_display 24
start_program "$strelka_faulty"
client=$(wait_window)
"$XPROBE" storm "$client" 30000 475 300
"$XPROBE" delete "$client"
wait_exit 2000
[ "$code" = 0 ] || fail "exit code $code after the storm of 30,000"
"$XPROBE" gone "$client" || fail "the window is still there"
echo "resize storm test passed"
