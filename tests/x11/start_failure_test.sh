#!/usr/bin/env bash
# No display to be had: exit 1 at once, with the "Application Error" line on
# standard error once, and no box tried elsewhere (a zenity on the PATH, as
# on GNOME desktops, is not started). An authority file that is a device is
# refused at once, by name, never read until the connect deadline. With
# every library's memory refused, connecting fails for that reason, in the
# program's words ("Out of memory", not the system's); and a display that
# closes the connection while it is set up is said to have done so; the
# program's own memory refused from the start is "Out of memory" too.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 refusing=$2

mkdir "$work/bin"
cat >"$work/bin/zenity" <<SCRIPT
#!/bin/sh
touch "$work/zenity-ran"
echo "(zenity): Gtk-WARNING **: cannot open display: :987654" >&2
exit 1
SCRIPT
chmod +x "$work/bin/zenity"

start_program env DISPLAY=:987654 PATH="$work/bin:$PATH" "$strelka"
wait_exit
[ "$code" = 1 ] || fail "exit code $code, not 1"
[ "$(grep -c '^Application Error: ' "$work/stderr")" = 1 ] || fail "not one Application Error line: $(cat "$work/stderr")"
[ ! -e "$work/zenity-ran" ] || fail "zenity was started: $(cat "$work/stderr")"
said=$(cat "$work/stderr")

# Each reason's line, exactly, and 1.
while IFS='|' read -r display line; do
  case $display in
    unset) start_program env -u DISPLAY "$strelka" ;;
    *) start_program env DISPLAY="$display" "$strelka" ;;
  esac
  wait_exit
  [ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "$line" ] ||
    fail "DISPLAY $display: exit code $code, standard error: $(cat "$work/stderr")"
done <<'CASES'
unset|Application Error: Cannot open the display (DISPLAY is not set)
|Application Error: Cannot open the display (DISPLAY is not set)
:987654|Application Error: Cannot open the display :987654: Connection refused
CASES

for device in /dev/zero /dev/tty; do
  [ -c "$device" ] || continue
  start_program env DISPLAY=:987654 XAUTHORITY=$device "$strelka"
  wait_exit
  [ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "Application Error: Cannot open the display :987654: its authority file (XAUTHORITY) $device is a device" ] ||
    fail "XAUTHORITY=$device: exit code $code, standard error: $(cat "$work/stderr")"
done
start_display 24
# The connection closed by the display while it is set up: said so, not
# the last unrelated error of a system call.
. "$(dirname "$0")/../harness/proxy.sh"
start_proxy --cut setup 1
start_program env DISPLAY="$proxied" "$strelka"
wait_exit
[ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "Application Error: Cannot open the display $proxied: the display closed the connection" ] ||
  fail "the display closed the connection in the set-up: exit code $code, standard error: $(cat "$work/stderr")"
stop_proxy
# (A sanitized build's allocator must come first: no memory refused there.)
if readelf -d "$strelka" | grep -q 'NEEDED.*libasan'; then
  echo "start failure test passed: $said (memory not refused: a sanitized build)"
  exit 0
fi
start_program env LD_PRELOAD="$refusing" STRELKA_REFUSE_SCOPE=libs STRELKA_REFUSE_AT=1 STRELKA_REFUSE_MODE=for-good \
  "$strelka"
wait_exit
[ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "Application Error: Cannot open the display $DISPLAY: Out of memory" ] ||
  fail "every library's memory refused: exit code $code, standard error: $(cat "$work/stderr")"
# The program's own memory refused from its very first allocation (the C++
# runtime's reserve for its exceptions, made before the entry): the same
# line, never an abort.
start_program env LD_PRELOAD="$refusing" STRELKA_REFUSE_SCOPE=own STRELKA_REFUSE_AT=1 STRELKA_REFUSE_MODE=for-good \
  "$strelka"
wait_exit
[ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "Application Error: Out of memory" ] ||
  fail "the program's memory refused from its first allocation: exit code $code, standard error: $(cat "$work/stderr")"
echo "start failure test passed: $said; $(cat "$work/stderr")"
