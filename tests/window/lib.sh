# Shared by the window tests: a private X display with a real window
# manager, and helpers to find and look at the program's window. Everything
# started here is ended on exit, also when a test fails.
set -euo pipefail

work=$(mktemp -d)
started=()
cleanup() {
  local pid deadline=$(($(date +%s) + 2))
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A program held in a modal box may not end on SIGTERM; do not wait forever.
  for pid in "${started[@]}"; do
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

# A display of our own on a free number, and openbox on it.
start_desktop() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  started+=($!)
  poll 5000 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox --sm-disable >/dev/null 2>&1 &
  started+=($!)
  poll 5000 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "openbox did not start"
}

# Starts the program in the background with its standard error kept; sets
# `program` to its process id.
start_program() {
  "$@" 2>"$work/stderr" &
  program=$!
  started+=($program)
}

# The program's visible top-level client window.
find_window() {
  xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n1
}
wait_window() {
  poll 5000 sh -c "xdotool search --onlyvisible --pid $program >/dev/null 2>&1" || fail "no window appeared"
  find_window
}

# The window manager's frame around a client: its ancestor below the root.
frame_of() {
  local window=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/{print $4}')
  while :; do
    parent=$(xwininfo -tree -id "$window" | awk '/Parent window id:/{print $4}')
    [ "$parent" = "$root" ] && break
    window=$parent
  done
  echo "$window"
}

# "X Y WIDTH HEIGHT" of a window, in screen pixels.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# Writes the client area's pixels to a file, one "X Y R G B" a line.
client_pixels() {
  local window=$1 out=$2 x y w h
  read -r x y w h < <(geometry "$window")
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/client.png"
  convert "$work/client.png" -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 {print $1, $2, $3, $4, $5}' >"$out"
}

# Waits at most `limit` ms for the program to end; sets `code` to its exit code.
wait_exit() {
  local limit=$1
  poll "$limit" sh -c "! kill -0 $program 2>/dev/null" || fail "the program did not end within $limit ms"
  code=0
  wait "$program" || code=$?
}
