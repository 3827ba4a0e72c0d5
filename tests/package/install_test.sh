#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt, the installed
# program in a real window (frame, picture, close with 0), then removed,
# leaving nothing of what it put on the system. Needs root (as CI is).
# Usage: install_test.sh PACKAGE.deb
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/window.sh"
deb=$(realpath "$1")
[ -f "$deb" ] || fail "no package at $1 (make package builds it)"
! dpkg -s strelka >/dev/null 2>&1 || fail "strelka is installed already: the test would remove it"
at_exit+=('dpkg -s strelka >/dev/null 2>&1 && apt-get purge -y -qq strelka >/dev/null 2>&1')

# Which of the package's folders were there before, so that only its own go.
dpkg -c "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep . >"$work/contents"
while read -r path; do if [ -e "$path" ]; then echo "$path"; fi; done <"$work/contents" >"$work/before"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -n 5 "$work/apt.log")"
dpkg -L strelka >"$work/installed"
[ "$(command -v strelka || true)" = /usr/games/strelka ] || [ -x /usr/games/strelka ] || fail "no /usr/games/strelka"
desktop-file-validate /usr/share/applications/strelka.desktop || fail "the installed desktop entry is not valid"

start_desktop
start_program /usr/games/strelka
client=$(wait_window)
check_main_window "$client"
check_drawn "$client"
# The desktop groups the window under its entry by the window's class.
wm_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/strelka.desktop)
"$XPROBE" props "$client" WM_CLASS | grep -qx "WM_CLASS STRING \"[^\"]*\" \"$wm_class\"" ||
  fail "the desktop entry's StartupWMClass $wm_class is not the window's class: $("$XPROBE" props "$client" WM_CLASS)"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "exit code $code, standard error: $(cat "$work/stderr")"
stop_desktop

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq strelka >"$work/apt.log" 2>&1 ||
  fail "apt-get purge: $(tail -n 5 "$work/apt.log")"
! dpkg -s strelka >/dev/null 2>&1 || fail "still installed"
left=$(while read -r path; do
  if [ "$path" != /. ] && [ -e "$path" ] && ! grep -qxF "$path" "$work/before"; then echo "$path"; fi; done <"$work/installed")
[ -z "$left" ] || fail "left behind: $left"
echo "install test passed: $(grep -c . "$work/installed") paths installed, none of its own left"
