# A wineserver for the test's Wine prefix. Needs base.sh.

# A wineserver of this test's own, detached from its pipes (else the test
# waits on Wine's helpers), ended with everything it runs when the test ends.
start_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  at_exit+=("wineserver -k 2>/dev/null")
}
