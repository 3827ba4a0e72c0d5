# What every test script here shares: a work folder, the processes it started
# (all ended when the script ends, also when a test fails), failing, waiting
# with a bound, and starting and awaiting the program under test.
set -Eeuo pipefail
# A user's PATH lacks the system folders, where Debian puts sysctl and others.
export PATH="$PATH:/usr/sbin:/sbin"
# A command that fails where no check expected it ends the test: say which.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/} line $LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR

work=$(mktemp -d)
started=()
at_exit=()  # commands to run first when the test ends
cleanup() {
  local command pid deadline=$(($(date +%s) + 2)) live ours=()
  for command in "${at_exit[@]}"; do eval "$command" || true; done
  # Only what is still this shell's: the number of one already waited for
  # may belong to another process by now (numbers come round again after
  # some thousands of starts), perhaps another test run's.
  live=" $(jobs -p | tr '\n' ' ') "
  for pid in "${started[@]}"; do [[ $live != *" $pid "* ]] || ours+=("$pid"); done
  for pid in "${ours[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A program held in a modal box may not end on SIGTERM; do not wait forever.
  for pid in "${ours[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -le "$deadline" ]; do sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs "$@" every 20 ms until it succeeds or `limit` ms have passed.
poll() {
  local limit=$1
  shift
  local until=$(($(now_ms) + limit))
  until "$@"; do
    [ "$(now_ms)" -lt "$until" ] || return 1
    sleep 0.02
  done
}

# The process runs: it has not ended (an ended child that its shell has not
# waited for yet is still there for kill -0).
alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) && [ -n "$state" ] && [ "$state" != Z ]
}

# Waits for something that must happen bound only a hang: a busy machine may
# be slow, and a test measures no speed.
hang_ms=60000

# Starts the program in the background with its standard error kept; sets
# `program` to its process id.
# The file is opened here, before the program starts, so that it is there
# (and is the program's) the moment this returns, even if the test moves it.
start_program() {
  local stderr_fd
  exec {stderr_fd}>"$work/stderr"
  "$@" 2>&"$stderr_fd" {stderr_fd}>&- &
  program=$!
  started+=($program)
  exec {stderr_fd}>&-
}

# Waits for the program to end (at most `limit` ms, if given); sets `code` to
# its exit code.
wait_exit() {
  local limit=${1:-$hang_ms}
  poll "$limit" sh -c "! kill -0 $program 2>/dev/null" || fail "the program did not end within $limit ms"
  code=0
  wait "$program" || code=$?
}

# The System V shared-memory segments now, by id, into FILE; and those made
# since that nobody holds and whose maker has gone: left until reboot.
shm_segments() { ipcs -m 2>/dev/null | awk '$2 ~ /^[0-9]+$/ {print $2}' >"$1"; }
shm_left_since() {
  local id attached creator
  while read -r id attached; do
    grep -qx "$id" "$1" 2>/dev/null && continue
    creator=$(ipcs -m -p 2>/dev/null | awk -v id="$id" '$1 == id {print $3}')
    [ "$attached" = 0 ] && ! kill -0 "${creator:-0}" 2>/dev/null && echo "$id (made by $creator)"
  done < <(ipcs -m 2>/dev/null | awk '$2 ~ /^[0-9]+$/ {print $2, $6}')
  return 0
}

# A command's prefix that runs it in an IPC namespace of its own (the
# command keeps its process): as root directly, as a user inside a user
# namespace of its own (a bare one needs root).
in_own_ipc=(unshare --ipc)
[ "$(id -u)" = 0 ] || in_own_ipc=(unshare --user --map-root-user --ipc)
own_ipc() { "${in_own_ipc[@]}" "$@"; }
# Fails plainly where the kernel forbids what own_ipc needs.
need_own_ipc() {
  own_ipc true 2>/dev/null ||
    fail "cannot make an IPC namespace ($(own_ipc true 2>&1 | head -1)); as a user this needs unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1)"
}

