#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt; the installed
# program's options, manual page, docs and icons (PNGs of every size a theme
# and a software centre look for, which appstreamcli compose takes); the
# program in a real window (frame, picture, close with 0), started as a
# desktop starts it from its entry with a PATH that lacks /usr/games; then
# removed, leaving nothing of what it put on the system. Needs root (as CI
# is). Usage: install_test.sh PACKAGE.deb VERSION
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/picture.sh"
. "$(dirname "$0")/../harness/window.sh"
deb=$(realpath "$1") version=$2
[ -f "$deb" ] || fail "no package at $1 (make package builds it)"
# Installing needs root: a user goes through sudo, as the README's commands do.
sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
! dpkg -s strelka >/dev/null 2>&1 || fail "strelka is installed already: the test would remove it"
at_exit+=('dpkg -s strelka >/dev/null 2>&1 && "${sudo[@]}" apt-get purge -y -qq strelka >/dev/null 2>&1')

# Which of the package's folders were there before, so that only its own go.
dpkg -c "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep . >"$work/contents"
while read -r path; do if [ -e "$path" ]; then echo "$path"; fi; done <"$work/contents" >"$work/before"

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -n 5 "$work/apt.log")"
dpkg -L strelka >"$work/installed"
[ "$(command -v strelka || true)" = /usr/games/strelka ] || [ -x /usr/games/strelka ] || fail "no /usr/games/strelka"
desktop-file-validate /usr/share/applications/strelka.desktop || fail "the installed desktop entry is not valid"

# The options, with no display.
[ "$(env -u DISPLAY /usr/games/strelka --version)" = "strelka $version" ] || fail "--version: $(/usr/games/strelka --version)"
env -u DISPLAY /usr/games/strelka --help | grep -q '^Usage: strelka' || fail "--help: $(/usr/games/strelka --help)"
env -u DISPLAY /usr/games/strelka --bogus 2>/dev/null && fail "an unknown argument: exit 0"
# The manual page has the sections a reader looks for, and names no page
# the package's dependencies lack.
zcat /usr/share/man/man6/strelka.6.gz >"$work/manual"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
  grep -qx "\.SH $section" "$work/manual" || fail "the manual page has no $section section"
done
for word in XAUTHORITY DISPLAY '\-\-help' '\-\-version'; do  # roff writes a minus as \-
  grep -qF -- "$word" "$work/manual" || fail "the manual page does not tell of $word"
done
! grep -q '^\.SH SEE ALSO' "$work/manual" || fail "the manual page names pages that may not be there"
for doc in NEWS README.md changelog copyright; do  # compressed as Debian does, or not
  [ -s "/usr/share/doc/strelka/$doc" ] || [ -s "/usr/share/doc/strelka/$doc.gz" ] || fail "no /usr/share/doc/strelka/$doc"
done
# An icon of every size, each a PNG of that size; appstreamcli compose takes
# the installed files as a software centre's catalogue would.
for size in 16 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x$size/apps/strelka.png
  [ "$(od -An -tx1 -j1 -N3 "$icon" | tr -d ' ')" = 504e47 ] || fail "$icon is not a PNG"
  [ "$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')" = "$size $size" ] ||
    fail "$icon is not $size x $size"
done
mkdir "$work/tree"
grep -v '/$' "$work/installed" | while read -r path; do [ -f "$path" ] && cp --parents "$path" "$work/tree"; done
appstreamcli compose --origin=strelka --result-root="$work/catalogue" "$work/tree" >"$work/compose.log" 2>&1 ||
  fail "appstreamcli compose: $(cat "$work/compose.log")"
zcat "$work/catalogue/usr/share/swcatalog/xml/strelka.xml.gz" | grep -q '<id>org.example.strelka</id>' ||
  fail "the catalogue lacks the program: $(cat "$work/compose.log")"
[ -s "$work/catalogue/usr/share/swcatalog/icons/strelka/128x128/org.example.strelka.png" ] ||
  fail "the catalogue has no 128 x 128 icon: $(cat "$work/compose.log")"

# Started from its desktop entry as a desktop does, with a PATH that lacks
# /usr/games (root's, a service manager's).
start_desktop
grep -qx 'Exec=/usr/games/strelka' /usr/share/applications/strelka.desktop || fail "the entry's $(grep ^Exec= /usr/share/applications/strelka.desktop)"
env PATH=/usr/bin:/bin gio launch /usr/share/applications/strelka.desktop >"$work/launch.log" 2>&1 ||
  fail "gio launch: $(cat "$work/launch.log")"
client=$("$XPROBE" wait name Form1) || fail "no window from the desktop entry"
program=$("$XPROBE" props "$client" _NET_WM_PID | cut -d' ' -f3)
[ "$(readlink "/proc/$program/exe")" = /usr/games/strelka ] || fail "the entry started $(readlink "/proc/$program/exe")"
check_main_window "$client"
wmctrl -c Form1
poll "$hang_ms" sh -c "! kill -0 $program 2>/dev/null" || fail "the program from the entry did not end"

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

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq strelka >"$work/apt.log" 2>&1 ||
  fail "apt-get purge: $(tail -n 5 "$work/apt.log")"
! dpkg -s strelka >/dev/null 2>&1 || fail "still installed"
left=$(while read -r path; do
  if [ "$path" != /. ] && [ -e "$path" ] && ! grep -qxF "$path" "$work/before"; then echo "$path"; fi; done <"$work/installed")
[ -z "$left" ] || fail "left behind: $left"
echo "install test passed: $(grep -c . "$work/installed") paths installed, none of its own left"
