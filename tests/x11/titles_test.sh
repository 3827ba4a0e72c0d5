#!/usr/bin/env bash
# Titles as the conventions want them, whatever the program file is named
# (the error box's caption and the windows' class are its name): WM_NAME
# as STRING where the text is Latin-1 and COMPOUND_TEXT otherwise, so that
# XFetchName's readers (xprop -name, xwininfo -name, older window lists)
# find the windows, its control characters as '?'; _NET_WM_NAME always
# well-formed UTF-8 (a byte that is not becomes U+FFFD); WM_CLASS in
# Latin-1. The names take each boundary of UTF-8's lengths and of Latin-1,
# and control characters. The main window, "Form1", is found by name as
# such readers find it.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka_faulty=$1

start_desktop
# NAME|WM_NAME's type|WM_NAME as Xlib decodes it|_NET_WM_NAME|WM_CLASS's
# name (bytes as printf %b writes them)
while IFS='|' read -r name wm_type wm_name net_name class; do
  name=$(printf '%b' "$name") net_name=$(printf '%b' "$net_name") wm_name=$(printf '%b' "$wm_name")
  cp "$strelka_faulty" "$work/$name"
  start_program env STRELKA_TEST_FAIL_TICKS=1 "$work/$name"
  client=$(wait_window)
  box=$("$XPROBE" wait name "$net_name") || fail "$(printf %q "$name"): no box named $(printf %q "$net_name")"
  shown=$(printf %q "$name")
  "$XPROBE" props "$box" WM_NAME | grep -q "^WM_NAME $wm_type " || fail "$shown: WM_NAME is $("$XPROBE" props "$box" WM_NAME)"
  for window in "$box" "$client"; do
    decoded=$("$XPROBE" title "$window") || fail "$shown: $decoded"
    [ "$window" = "$client" ] && wanted=Form1 || wanted=$wm_name
    [ "$decoded" = "$wanted" ] || fail "$shown: Xlib decodes WM_NAME of $window as $(printf '%q' "$decoded"), not $(printf %q "$wanted")"
  done
  "$XPROBE" raw "$box" _NET_WM_NAME >"$work/net_name"
  printf '%s' "$net_name" | cmp -s - "$work/net_name" ||
    fail "$shown: _NET_WM_NAME is $(od -An -c "$work/net_name" | tr -s ' ')"
  iconv -f UTF-8 -t UTF-8 "$work/net_name" >/dev/null 2>&1 || fail "$shown: _NET_WM_NAME is not well-formed UTF-8"
  printf "$class\\0$class\\0" >"$work/class.wanted"
  for window in "$box" "$client"; do
    "$XPROBE" raw "$window" WM_CLASS >"$work/class"
    cmp -s "$work/class.wanted" "$work/class" || fail "$shown: WM_CLASS of $window is $(od -An -c "$work/class" | tr -s ' ')"
  done
  # XFetchName's readers find the main window by its name.
  xprop -name Form1 _NET_WM_PID | grep -q "= $program\$" || fail "$shown: xprop -name Form1 does not find the window"
  dismiss "$box"
  wmctrl -c Form1
  wait_exit
  [ "$code" = 0 ] || fail "$shown: exit code $code"
  echo "named $shown: WM_NAME $wm_type, $(printf %q "$wm_name") decoded; _NET_WM_NAME $(printf %q "$net_name")"
done <<'CASES'
strelka|STRING|strelka|strelka|strelka
caf\xc3\xa9|STRING|caf\xc3\xa9|caf\xc3\xa9|caf\xe9
y\xc3\xbf|STRING|y\xc3\xbf|y\xc3\xbf|y\xff
a\xc4\x80|COMPOUND_TEXT|a\xc4\x80|a\xc4\x80|a?
a\xdf\xbf|COMPOUND_TEXT|a\xdf\xbf|a\xdf\xbf|a?
a\xe0\xa0\x80|COMPOUND_TEXT|a\xe0\xa0\x80|a\xe0\xa0\x80|a?
a\xef\xbf\xbf|COMPOUND_TEXT|a\xef\xbf\xbf|a\xef\xbf\xbf|a?
a\xf0\x90\x80\x80|COMPOUND_TEXT|a\xf0\x90\x80\x80|a\xf0\x90\x80\x80|a?
a\xf4\x8f\xbf\xbf|COMPOUND_TEXT|a\xf4\x8f\xbf\xbf|a\xf4\x8f\xbf\xbf|a?
\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd0\xbb\xd0\xba\xd0\xb0|COMPOUND_TEXT|\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd0\xbb\xd0\xba\xd0\xb0|\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd0\xbb\xd0\xba\xd0\xb0|???????
c\x01d\x7fe\xc2\x80f\tg|STRING|c?d?e?f\tg|c\x01d\x7fe\xc2\x80f\tg|c\x01d\x7fe\x80f\tg
bad\xffname|COMPOUND_TEXT|bad\xef\xbf\xbdname|bad\xef\xbf\xbdname|bad?name
a\xe0\x80\x80b\xed\xa0\x80c\xf4\x90\x80\x80|COMPOUND_TEXT|a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdb\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdc\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd|a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdb\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdc\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd|a???b???c????
CASES
echo "titles test passed"
