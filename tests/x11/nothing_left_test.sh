#!/usr/bin/env bash
# Nothing of the window tests' is left on the machine once they have run: no
# process whose working folder is in the build (a program, server, window
# manager or session bus a test started). Their shared-memory segments the
# reaper checks, each test's in an IPC namespace of its own, so that another
# run on the machine is never taken for theirs.
# Usage: nothing_left_test.sh before|after BUILD_DIR
. "$(dirname "$0")/../harness/base.sh"
phase=$1 build=$(realpath "$2")
[ "$phase" != before ] || exit 0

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
[ -z "$left" ] || fail "processes left running in the build:$left"
echo "nothing left behind: no process in $build"
