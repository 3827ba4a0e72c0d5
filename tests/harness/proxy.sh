# The X proxy (tests/support/xproxy.cpp, as XPROXY) between the program and
# the display: what it asks of the server, logged, and a request refused on
# purpose. Needs base.sh and desktop.sh.
: "${XPROXY:?the X proxy (tests/support/xproxy.cpp), as XPROXY}"

# Starts a proxy to $DISPLAY with the proxy's options ("--refuse KIND K
# ERROR", "--cut KIND K"); its log is $work/requests. Sets `proxied` to its
# display and `proxy_pid`.
start_proxy() {
  rm -f "$work/proxied"
  "$XPROXY" "$DISPLAY" "$work/proxied" --log "$work/requests" "$@" 2>"$work/proxy.log" &
  proxy_pid=$!
  started+=("$proxy_pid")
  poll "$hang_ms" sh -c "test -s '$work/proxied' || ! kill -0 $proxy_pid 2>/dev/null" && [ -s "$work/proxied" ] ||
    fail "the X proxy did not start: $(cat "$work/proxy.log")"
  proxied=$(cat "$work/proxied")
}

stop_proxy() {
  kill "$proxy_pid" 2>/dev/null || true
  wait "$proxy_pid" 2>/dev/null || true
}

# How many requests of KIND the log has, up to and including line LINE (all
# of them without).
requests_of() {
  awk -v kind="$1" -v line="${2:-0}" 'line > 0 && NR > line { exit } $2 == kind { n++ } END { print n + 0 }' "$work/requests"
}

# The line of the log with the Nth request of KIND.
line_of() {
  awk -v kind="$1" -v nth="$2" '$2 == kind && ++n == nth { print NR; exit }' "$work/requests"
}
