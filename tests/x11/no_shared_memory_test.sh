#!/usr/bin/env bash
# Where the system gives no System V shared memory, or not enough, the
# window still shows its picture and the program says nothing of it: the
# pixels are sent instead. The kernel refusing every segment (EPERM, as a
# sandbox filtering System V IPC does, and ENOSYS, as a kernel without it),
# or refusing to attach them (EACCES, ENOMEM), leaving none behind;
# and, in an IPC namespace of the test's own shared with its X server,
# kernel.shmmni 0 (no segment) and 1 (a resize holds two at once), and
# kernel.shmmax of 1 and 4 MB (below a maximised picture). Each time: shown
# and drawn, resized, maximised and drawn, no box, closed with 0, nothing on
# standard error.
# Usage: no_shared_memory_test.sh STRELKA REFUSING_SHM.so [SYSCTL=VALUE]
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1 refusing=$2 setting=${3:-}

lives_without_segments() {
  local what=$1
  shift
  start_desktop
  start_program "$@" "$strelka"
  client=$(wait_window)
  poll "$hang_ms" hand_drawn "$client" || fail "$what: no hand drawn"
  for size in "600 400" "300 300" "900 700" "475 300"; do
    # shellcheck disable=SC2086
    "$XPROBE" resize "$client" $size
  done
  wmctrl -i -r "$client" -b add,maximized_vert,maximized_horz
  poll "$hang_ms" sh -c "[ \"\$('$XPROBE' geometry $client | cut -d' ' -f3)\" -gt 1000 ]" || fail "$what: not maximised"
  sleep 0.3
  poll "$hang_ms" hand_drawn "$client" || fail "$what: no hand drawn maximised"
  [ -z "$(windows_named "$(basename "$strelka")")" ] || fail "$what: an error box: $(cat "$work/stderr")"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "$what: exit code $code, standard error: $(cat "$work/stderr")"
  stop_desktop
  echo "$what: shown, resized, maximised and drawn; closed with 0, nothing said"
}

if [ -n "$setting" ]; then
  # In the IPC namespace of its own, with the limit set.
  sysctl -q -w "kernel.$setting" || fail "cannot set kernel.$setting"
  lives_without_segments "kernel.$setting"
  exit 0
fi

for refused in SHMGET=1 SHMGET=38 SHMAT=13 SHMAT=12; do
  # (Under AddressSanitizer its runtime would have to come first.) A segment
  # made and not attached must not be left: the reaper fails the test for it.
  lives_without_segments "${refused%=*} refused (errno ${refused#*=})" env LD_PRELOAD="$refusing" \
    "STRELKA_TEST_${refused%=*}_ERRNO=${refused#*=}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  [ -z "$(ipcs -m | awk '$2 ~ /^[0-9]+$/')" ] || fail "${refused%=*} refused: segments left: $(ipcs -m | tail -n +4)"
done
need_own_ipc
for setting in shmmni=0 shmmni=1 shmmax=1048576 shmmax=4194304; do
  own_ipc bash "$0" "$strelka" "$refusing" "$setting" || fail "with kernel.$setting"
done
echo "no shared memory test passed"
