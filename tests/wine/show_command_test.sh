#!/usr/bin/env bash
# The show command the program is started with is honoured, and every one a
# caller can give ends in a window the user can bring back: maximised;
# minimised (only the application's taskbar entry, minimised) until the
# user restores it, also for a hidden start (SW_HIDE) and a forced
# minimise; then the window comes in its designed place and size. While
# minimised the ticks go on and draw nothing (the test build counts the
# ellipses GDI is asked for); restored, the hands are drawn again.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1 strelka_faulty=$2 probe=$3
title=$(basename "$strelka_faulty" .exe)

start_desktop
start_wineserver

start_program wine "$probe" start 3 "Z:$(readlink -f "$strelka")"  # SW_SHOWMAXIMIZED
window=$(wait_named Form1)
poll "$hang_ms" sh -c "'$XPROBE' props $window _NET_WM_STATE | grep -q MAXIMIZED_HORZ" || fail "not maximised"
full_screen() { [ "$(geometry "$window")" = "0 0 1280 1024" ]; }
poll "$hang_ms" full_screen || fail "maximised window at $(geometry "$window")"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"

ticks() { tr -d '\r' <"$work/stderr" | grep -c '^tick' || true; }
drawn() { tr -d '\r' <"$work/stderr" | awk '$1 == "client" {n = $5} END {print n + 0}'; }
application=""
iconic() { [ "$("$XPROBE" props "$application" WM_STATE)" = "WM_STATE WM_STATE 3" ]; }
placed() { [ "$(geometry "$window")" = "387 212 477 325" ]; }
# Minimised: the taskbar entry minimised, Form1 not shown, and five ticks go
# by drawing nothing.
minimised() {
  poll "$hang_ms" iconic || fail "$1: not minimised: $("$XPROBE" props "$application" WM_STATE)"
  [ -z "$(windows_named Form1)" ] || fail "$1: the window shows while the application is minimised"
  local at=$(($(ticks) + 1)) before
  poll "$hang_ms" sh -c "[ \$(tr -d '\r' <'$work/stderr' | grep -c '^tick') -gt $at ]" || fail "$1: no ticks"
  before=$(drawn)
  poll "$hang_ms" sh -c "[ \$(tr -d '\r' <'$work/stderr' | grep -c '^tick') -gt $((at + 5)) ]" || fail "$1: no ticks"
  [ "$(drawn)" = "$before" ] || fail "$1: $(($(drawn) - before)) ellipses drawn while minimised"
}
restored() {
  wmctrl -F -a "$title"
  window=$(wait_named Form1)
  poll "$hang_ms" placed || fail "$1: restored window at $(geometry "$window")"
  poll "$hang_ms" hand_drawn "$window" || fail "$1: no hand drawn once restored"
}

# SW_SHOWMINNOACTIVE, SW_HIDE, SW_FORCEMINIMIZE, SW_MINIMIZE.
for show in 7 0 11 6; do
  start_program wine "$probe" start "$show" "Z:$(readlink -f "$strelka_faulty")"
  application=$(wait_named "$title" all)
  minimised "started with show command $show"
  restored "started with show command $show"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] || fail "show command $show: exit code $code"
  echo "show command $show: minimised, drew nothing, restored"
done

# Minimised by the user, the application goes to its taskbar entry, and
# comes back as it was.
start_program wine "$probe" start 1 "Z:$(readlink -f "$strelka_faulty")"
window=$(wait_named Form1)
application=$(wait_named "$title" all)
poll "$hang_ms" placed || fail "the window at $(geometry "$window")"
xdotool windowminimize "$window"
minimised "minimised by the user"
restored "minimised by the user"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"

# Minimised with Form1's own minimise button, the application goes to its
# taskbar entry; restored from there, Form1 comes back and takes the focus.
in_front() {
  wine "$probe" foreground "Z:$work/foreground" </dev/null >/dev/null 2>&1 &&
    [ "$(tr -d '\r' <"$work/foreground")" = "foreground Form1" ]
}
start_program wine "$probe" start 1 "Z:$(readlink -f "$strelka_faulty")"
window=$(wait_named Form1)
application=$(wait_named "$title" all)
poll "$hang_ms" placed || fail "the window at $(geometry "$window")"
wine "$probe" hit Form1 min "Z:$work/button" </dev/null >/dev/null 2>&1 || fail "Form1 has no minimise button"
read -r x y < <(tr -d '\r' <"$work/button")
"$XPROBE" click root "$x" "$y"
minimised "minimised with its own button"
wine "$probe" taskbar-restore "$title" </dev/null >/dev/null 2>&1 || fail "no application window $title"
window=$(wait_named Form1)
poll "$hang_ms" placed || fail "restored from the taskbar: the window at $(geometry "$window")"
poll "$hang_ms" in_front || fail "restored from the taskbar: the foreground is $(tr -d '\r' <"$work/foreground")"
poll "$hang_ms" hand_drawn "$window" || fail "restored from the taskbar: no hand drawn"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code"
echo "minimised with its own button, restored from the taskbar in front"
echo "Windows show command test passed"
