#!/usr/bin/env bash
# Titles as the conventions want them, whatever the program file is named
# (the error box's caption and the windows' class are its name): WM_NAME
# as STRING where the text is Latin-1 and COMPOUND_TEXT otherwise, so that
# XFetchName's readers (xprop -name, xwininfo -name, older window lists)
# find the windows; _NET_WM_NAME always valid UTF-8 (a byte that is not
# becomes U+FFFD); WM_CLASS in Latin-1. The main window, "Form1", is found by
# name as such readers find it.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka_faulty=$1

start_desktop
while IFS='|' read -r name wm_name net_name class; do
  name=$(printf '%b' "$name") net_name=$(printf '%b' "$net_name") wm_name=$(printf '%b' "$wm_name")
  class=$(printf '%b' "$class")
  cp "$strelka_faulty" "$work/$name"
  start_program env STRELKA_TEST_FAIL_TICKS=1 "$work/$name"
  client=$(wait_window)
  box=$("$XPROBE" wait name "$net_name") || fail "$name: no box named $net_name"
  "$XPROBE" props "$box" WM_NAME _NET_WM_NAME WM_CLASS >"$work/props"
  # COMPOUND_TEXT's bytes are the program's own: Xlib's reader must decode
  # them to the name.
  [ "$wm_name" = COMPOUND_TEXT ] && wm_name="COMPOUND_TEXT $(sed -n 's/^WM_NAME COMPOUND_TEXT //p' "$work/props")"
  for window in "$box" "$client"; do
    decoded=$("$XPROBE" title "$window") || fail "$name: $decoded"
    [ "$window" = "$client" ] && wanted=Form1 || wanted=$net_name
    [ "$decoded" = "$wanted" ] || fail "$name: Xlib decodes WM_NAME of $window as $(printf '%q' "$decoded"), not $wanted"
  done
  for line in "WM_NAME $wm_name" "_NET_WM_NAME UTF8_STRING \"$net_name\"" "WM_CLASS STRING \"$class\" \"$class\""; do
    grep -aqxF -- "$line" "$work/props" || fail "$name: the box lacks $line: $(od -c "$work/props" | head -n 8)"
  done
  "$XPROBE" props "$client" WM_CLASS | grep -aqxF -- "WM_CLASS STRING \"$class\" \"$class\"" ||
    fail "$name: the main window's class: $("$XPROBE" props "$client" WM_CLASS)"
  # XFetchName's readers find the main window by its name.
  xprop -name Form1 _NET_WM_PID | grep -q "= $program\$" || fail "$name: xprop -name Form1 does not find the window"
  dismiss "$box"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] || fail "$name: exit code $code"
  echo "named $(printf '%q' "$name"): $(tr '\n' ';' <"$work/props")"
done <<'CASES'
strelka|STRING "strelka"|strelka|strelka
caf\xc3\xa9|STRING "caf\xe9"|caf\xc3\xa9|caf\xe9
\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd0\xbb\xd0\xba\xd0\xb0|COMPOUND_TEXT|\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd0\xbb\xd0\xba\xd0\xb0|???????
bad\xffname|COMPOUND_TEXT|bad\xef\xbf\xbdname|bad?name
CASES
echo "titles test passed"
