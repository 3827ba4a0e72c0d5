#!/usr/bin/env bash
# Screens of other depths, and servers that cannot share our memory: on 15,
# 16 and 30 bits the window shows the picture in the true colours (15 and 16
# bits: the nearest ones, 246 for 240 in 5 bits, 242 in 6); with no MIT-SHM
# (-extension MIT-SHM) and from another IPC namespace (the server answers
# the shared memory's attach with an error) the pixels are sent instead; on
# 8 bits start-up fails with an "Application Error" box and exit 1, never a
# window that silently shows nothing.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1
need_own_ipc

while IFS='|' read -r depth background xvfb_args wrapper; do
  XVFB_ARGS=$xvfb_args start_desktop "$depth"
  [ "$wrapper" != in-own-ipc ] || wrapper="${in_own_ipc[*]}"
  # shellcheck disable=SC2086
  start_program $wrapper "$strelka"
  client=$(wait_window)
  hand_drawn() { client_pixels "$client" "$work/pixels" && grep -qE ' 25[0-5] [0-9]+ [0-9]+$' "$work/pixels"; }
  poll "$hang_ms" hand_drawn || fail "depth $depth: no hand drawn: $(cat "$work/stderr")"
  sleep 1
  client_pixels "$client" "$work/pixels"
  check_picture "$work/pixels" "$background"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "depth $depth: exit code $code, standard error: $(cat "$work/stderr")"
  stop_desktop
done <<'CASES'
15|246 246 246||
16|246 242 246||
30|240 240 240||
24|240 240 240|-extension MIT-SHM|
24|240 240 240||in-own-ipc
CASES

start_desktop 8
start_program "$strelka"
dismiss "$(wait_named "Application Error")"
wait_exit
[ "$code" = 1 ] || fail "depth 8: exit code $code, not 1"
[ "$(cat "$work/stderr")" = "Application Error: The display cannot show the window: it has 8 bits a pixel, 15 or more are needed" ] ||
  fail "depth 8: $(cat "$work/stderr")"
echo "depth test passed: $(cat "$work/stderr")"
