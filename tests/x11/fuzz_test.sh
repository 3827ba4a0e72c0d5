#!/usr/bin/env bash
# Another client at its worst, seeded: for a few seconds, random synthetic
# events of every core type to the main window and to an error box that
# opens meanwhile, random properties set and deleted on the main window
# (_NET_FRAME_EXTENTS of any count and format among them). Afterwards the
# program is alive, at rest (under 1 % of a CPU), where and as large as
# designed (no window manager), still ticking, its picture right; and the
# close ends it with 0, nothing said but the boxes' message. The seed is
# printed; STRELKA_TEST_SEED fuzzes the same way again.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka_faulty=$1 ms=${2:-6000}
caption=$(basename "$strelka_faulty")
seed=${STRELKA_TEST_SEED:-$RANDOM$RANDOM}
ticks() { grep -c '^tick ' "$work/stderr" || true; }

start_display 24
# A box opens at tick 20, while the fuzz runs.
start_program env STRELKA_TEST_FAIL_TICKS=20 "$strelka_faulty"
client=$(wait_window)
poll "$hang_ms" hand_drawn "$client" || fail "no hand drawn"
"$XPROBE" fuzz "$program" "$seed" "$ms" >"$work/fuzz" 2>&1 || fail "seed $seed: the fuzz: $(cat "$work/fuzz")"
echo "$(cat "$work/fuzz")"
kill -0 "$program" 2>/dev/null || { wait_exit; fail "seed $seed: the program ended with $code: $(grep -v '^tick' "$work/stderr")"; }
for box in $(windows_named "$caption" all); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
[ "$(geometry "$client")" = "387 212 477 325" ] || fail "seed $seed: the window is at $(geometry "$client")"
at=$(ticks)
poll "$hang_ms" sh -c "[ \$(grep -c '^tick ' '$work/stderr') -ge $((at + 5)) ]" || fail "seed $seed: the ticks stopped"
cpu=$(cut -d' ' -f1 "/proc/$program/schedstat") from=$(now_ms)
sleep 2
share=$(awk -v c="$(($(cut -d' ' -f1 "/proc/$program/schedstat") - cpu))" -v t="$(($(now_ms) - from))" 'BEGIN { printf "%.3f", c / (t * 1e4) }')
awk -v s="$share" 'BEGIN { exit !(s < 1) }' || fail "seed $seed: $share % of a CPU afterwards, not at rest"
# The picture: every part the fuzz's exposures asked for shown again as it
# was (the area is covered and uncovered first, so that all of it is).
"$XPROBE" uncover "$client" 0,0,477,325
client_pixels "$client" "$work/pixels"
check_picture "$work/pixels" "240 240 240"
"$XPROBE" delete "$client"
wait_exit
said=$(grep -v -e '^tick ' -e "^$caption: Out of memory$" "$work/stderr" || true)
[ "$code" = 0 ] && [ -z "$said" ] || fail "seed $seed: exit code $code after the close, standard error: $said"
echo "fuzz test passed: seed $seed, $share % of a CPU afterwards"
