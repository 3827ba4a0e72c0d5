# A wineserver for the test's Wine prefix. Needs base.sh.

# A wineserver of this test's own, detached from its pipes (else the test
# waits on Wine's helpers), ended with everything it runs when the test ends.
start_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  at_exit+=("wineserver -k 2>/dev/null")
}

# The shown message boxes with this caption. The application's own window
# has the same caption (the program's title) and no size: 1 x 1 in X.
boxes_named() {
  local window
  for window in $(windows_named "$1"); do
    [ "$(geometry "$window" | cut -d' ' -f3)" -gt 1 ] && echo "$window"
  done
  return 0
}
export -f boxes_named

# The sweeps' words for a run: what the program said, the test build's own
# lines left out, on one line; and its end awaited a bounded while (1 if it
# does not end), setting `code`.
said() { tr -d '\r' <"$work/stderr" | grep -v -e '^tick' -e '^client ' -e '^box closed' | head -c 300 | tr '\n' '|' || true; }
ended() {
  poll "$hang_ms" sh -c "! kill -0 $program 2>/dev/null" || return 1
  code=0
  wait "$program" || code=$?
}
