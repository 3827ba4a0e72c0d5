#!/usr/bin/env bash
# The real strelka.exe under Wine: frame, title, icons, background, hands,
# close. The icons the window shows (Wine gives X both) are the program's,
# pixel for pixel: the 32 x 32 its design as it is, the 16 x 16 as the icon
# tool scales it (ICON_PNG writes either).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1 probe=$2 icon_png=$3

start_desktop
start_wineserver
start_program wine "$strelka"
window=$(wait_named Form1)

[ "$(geometry "$window")" = "387 212 477 325" ] || fail "the window is at $(geometry "$window"), not 387 212 477 325"
"$icon_png" 32 "$work/icon32.png"
"$icon_png" 16 "$work/icon16.png"
"$XPROBE" icon "$window" "$work/icon32.png" "$work/icon16.png" >"$work/icon" 2>&1 || fail "icons: $(cat "$work/icon")"

# Two seconds of ticks, then the client area against the system's button face.
sleep 2
wine "$probe" colours "Z:$work/probe" </dev/null >/dev/null 2>&1 || fail "probe: $(cat "$work/probe")"
read -r _ r g b < <(grep '^btnface' "$work/probe" | tr -d '\r')
read -r _ x y w h < <(grep '^client' "$work/probe" | tr -d '\r')
echo "button face $r $g $b, client $w x $h at $x,$y"
grep -qx "class TForm1" <(tr -d '\r' <"$work/probe") || fail "Form1's window class: $(grep '^class' "$work/probe")"
area_pixels "$x" "$y" "$w" "$h" "$work/pixels"
check_picture "$work/pixels" "$r $g $b"

wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code after close"
echo "Windows window test passed"
