#!/usr/bin/env bash
# What the program writes, and how it lives, where the system is tight or
# its names are hostile: every byte of a line that a terminal would act on
# is written escaped (a program file named with ESC, BEL or a newline, a
# DISPLAY holding escapes); with no room left in files (ulimit -f 0) a line
# that cannot be written is no death, and the error box still shows; with
# few file descriptors the line names the reason; when another client frees
# the program's GCs, the error is written a few times, not on every tick,
# and the hands go on.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1

# The program under a hostile name: each line as the terminal must get it,
# whole, with its newline.
lost_line_of() {
  local name=$1 printed=$2
  cp "$strelka" "$work/$name"
  start_desktop
  start_program "$work/$name"
  wait_window >/dev/null
  stop_display KILL
  wait_exit 10000
  [ "$code" = 1 ] || fail "named $printed: exit code $code"
  [ "$(cat "$work/stderr")" = "$printed: Lost the connection to the display $DISPLAY" ] &&
    [ "$(tail -c 1 "$work/stderr" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "named $printed: standard error: $(od -c "$work/stderr" | head -n 4)"
  rm "$work/$name"
  stop_desktop
}
while IFS='|' read -r name printed; do
  lost_line_of "$(printf '%b' "$name")" "$printed"
done <<'CASES'
a\033]0;owned\007b|a\x1b]0;owned\x07b
one\ntwo: forged|one\ntwo: forged
tab\there|tab\there
CASES
# A name longer than a line may give it (200 bytes, each written as four):
# shortened, the line whole.
lost_line_of "$(printf '\xff%.0s' {1..200})" "$(printf '\\xff%.0s' {1..39})…"
start_program env DISPLAY="$(printf '\033[2J\033[H:99')" "$strelka"
wait_exit
[ "$code" = 1 ] && grep -qF 'Application Error: Cannot open the display \x1b[2J\x1b[H:99' "$work/stderr" &&
  [ "$(wc -l <"$work/stderr")" = 1 ] || fail "DISPLAY with escapes: standard error: $(od -c "$work/stderr" | head -n 4)"
echo "hostile names: escaped lines"

# No room in files, standard error a regular file: the lost display is exit
# 1 (not death by SIGXFSZ), the start-up box still shows.
start_desktop
start_program bash -c "ulimit -f 0; exec '$strelka'"
wait_window >/dev/null
stop_display KILL
wait_exit 10000
[ "$code" = 1 ] || fail "ulimit -f 0, display lost: exit code $code"
stop_desktop
start_desktop 8
start_program bash -c "ulimit -f 0; exec '$strelka'"
dismiss "$(wait_named "Application Error")"
wait_exit
[ "$code" = 1 ] || fail "ulimit -f 0, 8 bits: exit code $code after the box"
stop_desktop
echo "no room in files: no death, the box shown"

# Few file descriptors: shown, or the reason named; never a bare line. (Not
# under the sanitizers: their runtime needs descriptors of its own.)
start_desktop
[ -n "${ASAN_OPTIONS:-}" ] && limits="" || limits="5 6 7"
for files in $limits; do
  start_program bash -c "ulimit -n $files; exec '$strelka'"
  settled() { ! kill -0 "$program" 2>/dev/null || [ -n "$(find_window)" ]; }
  poll "$hang_ms" settled
  if kill -0 "$program" 2>/dev/null; then
    wmctrl -c Form1
    wait_exit
    [ "$code" = 0 ] || fail "ulimit -n $files: exit code $code after close"
    echo "ulimit -n $files: shown and closed"
  else
    wait_exit
    [ "$code" = 1 ] && grep -qx "Application Error: Cannot open the display $DISPLAY: Too many open files" "$work/stderr" ||
      fail "ulimit -n $files: exit code $code, standard error: $(cat "$work/stderr")"
    echo "ulimit -n $files: $(cat "$work/stderr")"
  fi
done

# Another client frees the program's GCs: a few lines, then the hands go on.
start_program "$strelka"
client=$(wait_window)
sleep 0.5
# Freed twice: the second time the errors come again, and their fourth line
# says they will not be written again.
"$XPROBE" free-gcs "$client"
sleep 1
"$XPROBE" free-gcs "$client"
sleep 2
animates "$client" || fail "the picture stands still once the GCs were freed: $(tail -n 3 "$work/stderr")"
# Each kind three times as it is, then once saying so, and no more.
lines=$(grep -c 'X error' "$work/stderr" || true)
kinds=$(grep 'X error' "$work/stderr" | sed 's/, again: not written again$//' | sort -u | wc -l)
again=$(grep -c ', again: not written again$' "$work/stderr" || true)
[ "$lines" = $((kinds * 4)) ] && [ "$again" = "$kinds" ] ||
  fail "$lines lines of X errors of $kinds kinds, $again saying so: $(sort "$work/stderr" | uniq -c)"
[ "$(grep 'X error' "$work/stderr" | tail -n 1)" = "$(grep 'X error' "$work/stderr" | grep ', again' | tail -n 1)" ] ||
  fail "the line saying so is not the last: $(grep 'X error' "$work/stderr")"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after the GCs were freed"
echo "GCs freed by another client: $lines lines, the hands go on"
echo "lines and limits test passed"
