#!/usr/bin/env bash
# A window test interrupted (Ctrl+C in make test, SIGTERM) while it holds
# the lock X servers start under ends at once, its server with it, and
# leaves the lock free for the next test.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"

cat >"$work/interrupted.sh" <<SCRIPT
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
start_display 24
echo "\$xvfb_pid" >"$work/xvfb"
take_display_lock
kill -TERM \$\$
sleep 60
SCRIPT
bash "$work/interrupted.sh" &
interrupted=$!
started+=("$interrupted")
poll 30000 sh -c "! kill -0 $interrupted 2>/dev/null" || fail "the interrupted test did not end within 30 s"
xvfb=$(cat "$work/xvfb")
! kill -0 "$xvfb" 2>/dev/null || fail "its X server $xvfb runs on"
exec {lock}</tmp/strelka-xvfb.lock
flock -w 20 "$lock" || fail "the lock is still held"
exec {lock}>&-
echo "interrupted test passed: it ended, its server gone, the lock free"
