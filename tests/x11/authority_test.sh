#!/usr/bin/env bash
# A server that lets in only the clients with its cookie: the program finds
# the cookie in the authority file as libXau would, whatever the entry
# names (any display, a wild family as ssh and display managers write it,
# this machine's name and the display's number as xauth writes it), over
# the local socket and over TCP to this machine (ssh -X's localhost:10);
# with no cookie, or a wrong one, start-up says the server's reason, and 1.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# A wild entry, written as the file holds it: family 0xffff, no address,
# no display number, the kind, the cookie.
wild_entry() {
  printf '\377\377\000\000\000\000\000\022MIT-MAGIC-COOKIE-1\000\020'
  printf '%s' "$1" | sed 's/../\\x&/g' | xargs -0 printf '%b'
}
wild_entry "$cookie" >"$work/wild"
export XAUTHORITY=$work/wild

shows_and_closes() {
  local what=$1
  shift
  start_program env "$@" "$strelka"
  "$XPROBE" delete "$(wait_window)"
  wait_exit
  [ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "$what: exit code $code, standard error: $(cat "$work/stderr")"
  echo "$what: shown and closed"
}
refused() {
  local what=$1 reason=$2
  shift 2
  start_program env "$@" "$strelka"
  wait_exit
  [ "$code" = 1 ] && [ "$(cat "$work/stderr")" = "Application Error: Cannot open the display $display: $reason" ] ||
    fail "$what: exit code $code, standard error: $(cat "$work/stderr")"
  echo "$what: $(cat "$work/stderr")"
}

XVFB_ARGS="-auth $work/wild" start_desktop
display=$DISPLAY
shows_and_closes "a wild entry"
xauth -q -f "$work/local" add "$display" . "$cookie" 2>/dev/null
shows_and_closes "this machine's entry for the display" XAUTHORITY="$work/local"
xauth -q -f "$work/other" add "${display%%.*}9" . "$cookie" 2>/dev/null
refused "an entry for another display only" "Authorization required, but no authorization protocol specified" \
  XAUTHORITY="$work/other"
refused "no authority file" "Authorization required, but no authorization protocol specified" XAUTHORITY=/dev/null
wild_entry "$(echo "$cookie" | tr 0-9a-f 1-9a-f0)" >"$work/wrong"
refused "a wrong cookie" "Invalid MIT-MAGIC-COOKIE-1 key" XAUTHORITY="$work/wrong"
stop_desktop

# Over TCP to this machine: the local entry serves the loopback, as libxcb
# has it.
: >"$work/tcp-display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -auth "$work/wild" -listen tcp -noreset 3>"$work/tcp-display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
started+=("$xvfb_pid")
poll "$hang_ms" test -s "$work/tcp-display" || fail "Xvfb on TCP did not start: $(cat "$work/xvfb.log")"
number=$(cat "$work/tcp-display")
export DISPLAY=:$number
poll "$hang_ms" "$XPROBE" ping >/dev/null || fail "Xvfb on TCP does not answer"
xauth -q -f "$work/local-tcp" add ":$number" . "$cookie" 2>/dev/null
shows_and_closes "TCP to 127.0.0.1" DISPLAY="127.0.0.1:$number" XAUTHORITY="$work/local-tcp"
shows_and_closes "TCP to localhost" DISPLAY="localhost:$number" XAUTHORITY="$work/local-tcp"
echo "authority test passed"
