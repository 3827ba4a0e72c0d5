#!/usr/bin/env bash
# Nothing of the window tests' is left on the machine once they have run: no
# process whose working folder is in the build (a program, server, window
# manager or session bus a test started), and no System V shared-memory
# segment made since they began that nobody holds and whose maker is gone
# (a picture's segment never marked for removal stays until reboot).
# Usage: nothing_left_test.sh before|after BUILD_DIR
. "$(dirname "$0")/../harness/base.sh"
phase=$1 build=$(realpath "$2")
before=$build/x11-segments-before
if [ "$phase" = before ]; then
  shm_segments "$before"
  exit 0
fi

# This script and the test runner above it run in the build too.
mine=" $$ $BASHPID "
for ((pid = PPID; pid > 1; pid = $(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null || echo 1))); do mine="$mine$pid "; done
left=""
for dir in /proc/[0-9]*; do
  pid=${dir#/proc/}
  [[ $mine == *" $pid "* ]] && continue
  cwd=$(readlink "$dir/cwd" 2>/dev/null) || continue
  case $cwd in "$build" | "$build"/*) left="$left $pid ($(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null | cut -c1-80));" ;; esac
done
orphans=$(shm_left_since "$before" | tr '\n' ' ')
[ -z "$left" ] || echo "FAIL: processes left running in the build:$left" >&2
[ -z "$orphans" ] || echo "FAIL: shared-memory segments left: $orphans" >&2
[ -z "$left$orphans" ] || exit 1
echo "nothing left behind: no process in $build, no new segment left"
