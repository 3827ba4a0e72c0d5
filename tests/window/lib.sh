# Shared by the window tests: a private X display with a real window
# manager, and helpers to find and look at the program's window. Everything
# started here is ended on exit, also when a test fails.
set -euo pipefail

work=$(mktemp -d)
started=()
xvfb_pid=""
at_exit=()  # commands to run first when the test ends
cleanup() {
  local command pid deadline=$(($(date +%s) + 2))
  for command in "${at_exit[@]}"; do eval "$command" || true; done
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A program held in a modal box may not end on SIGTERM; do not wait forever.
  for pid in "${started[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -le "$deadline" ]; do sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  [ -z "$xvfb_pid" ] || stop_display TERM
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

# Waits for something that must happen bound only a hang: a busy machine may
# be slow, and a test measures no speed.
hang_ms=60000

# A display of our own on a free number (screen depth DEPTH, 24 by default,
# and size SIZE, 1280x1024 by default), and openbox on it (with the
# configuration file OPENBOX_CONFIG, if set).
# Under load openbox now and then fails to open a fresh display that other
# clients open before and after (about 1 start in 100, 8 at a time on two
# CPUs): then the desktop is started again.
start_desktop() {
  local attempt
  for attempt in 1 2 3 4 5; do
    start_display "${1:-24}" "${2:-1280x1024}"
    openbox --sm-disable ${OPENBOX_CONFIG:+--config-file "$OPENBOX_CONFIG"} >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    started+=($openbox_pid)
    if poll "$hang_ms" sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        ! kill -0 $openbox_pid 2>/dev/null" && kill -0 "$openbox_pid" 2>/dev/null; then
      wait_managing
      return 0
    fi
    echo "desktop attempt $attempt on $DISPLAY failed (Xvfb $(kill -0 "$xvfb_pid" 2>/dev/null && echo running ||
      echo ended)): $(cat "$work/openbox.log")" >&2
    stop_desktop
  done
  fail "openbox did not start"
}

# Ends the desktop's window manager and X server.
stop_desktop() {
  kill "$openbox_pid" 2>/dev/null || true
  wait "$openbox_pid" 2>/dev/null || true
  stop_display TERM
}

# X servers start and end one at a time across the machine: one that starts
# while another ends can take the ending one's display number, and its first
# client then reaches the old server. Taken with take_display_lock, given
# back with give_display_lock.
take_display_lock() {
  { exec {display_lock}>>/tmp/strelka-xvfb.lock; } 2>/dev/null || exec {display_lock}>/dev/null
  flock "$display_lock" 2>/dev/null || true
}
give_display_lock() { exec {display_lock}>&-; }

# Ends the display's X server with SIGNAL and waits until it has gone.
stop_display() {
  [ -n "$xvfb_pid" ] || return 0
  take_display_lock
  kill -s "$1" "$xvfb_pid" 2>/dev/null || true
  local until=$(($(now_ms) + 10000))
  while kill -0 "$xvfb_pid" 2>/dev/null && [ "$(now_ms)" -lt "$until" ]; do sleep 0.02; done
  kill -KILL "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  give_display_lock
}

# Xvfb servers started at the same moment sometimes come up with a display
# no client can open: they start one at a time (the lock above), and one
# that does not answer its first client is started again. Sets xvfb_pid.
start_display() {
  local depth=$1 size=${2:-1280x1024} attempt xvfb
  for attempt in 1 2 3 4 5; do
    take_display_lock
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x$depth" -nolisten tcp 3>"$work/display" {display_lock}>&- \
      >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    if poll "$hang_ms" sh -c "test -s '$work/display' || ! kill -0 $xvfb 2>/dev/null" && [ -s "$work/display" ] &&
      DISPLAY=":$(head -n1 "$work/display")" timeout 20 xprop -root >/dev/null 2>&1; then
      give_display_lock
      xvfb_pid=$xvfb
      export DISPLAY=":$(head -n1 "$work/display")"
      return 0
    fi
    give_display_lock
    echo "Xvfb attempt $attempt failed: $(cat "$work/xvfb.log")" >&2
    kill -KILL "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  done
  fail "Xvfb did not start"
}

# The window manager's check property comes before it is ready to manage
# new windows, and a window mapped in its first moments can be left
# unmanaged for good. So wait until it has managed a probe window (set its
# WM_STATE), making a new probe while one is left alone.
wait_managing() {
  local until=$(($(now_ms) + hang_ms)) probe
  while [ "$(now_ms)" -lt "$until" ]; do
    xmessage -name strelka-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
    probe=$!
    if poll 3000 sh -c 'for w in $(xdotool search --classname "^strelka-wm-probe\$" 2>/dev/null); do
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q "window state" && exit 0; done; exit 1'; then
      kill "$probe" 2>/dev/null || true
      wait "$probe" 2>/dev/null || true
      return 0
    fi
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
  done
  fail "the window manager manages no window"
}

# A wineserver of this test's own, detached from its pipes (else the test
# waits on Wine's helpers), ended with everything it runs when the test ends.
start_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  at_exit+=("wineserver -k 2>/dev/null")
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
  poll "$hang_ms" sh -c "xdotool search --onlyvisible --pid $program >/dev/null 2>&1" || fail "no window appeared"
  find_window
}

# Top-level windows with exactly this name, as xwininfo lists them (xdotool's
# name search misses SDL's message boxes; the main window's class may carry
# the same name, so match the name only).
windows_named() {
  xwininfo -root -tree | grep -E "^ +0x[0-9a-f]+ \"$1\":" | awk '{print $1}' || true
}
export -f windows_named
wait_named() {
  poll "$hang_ms" bash -c "[ -n \"\$(windows_named '$1')\" ]" || fail "no window named $1"
  windows_named "$1" | head -n1
}

# Dismisses a message box with its default button.
dismiss() {
  xdotool windowactivate --sync "$1"
  xdotool key Return
}

# The first visible window with exactly this name.
wait_window_named() {
  poll "$hang_ms" sh -c "xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" || fail "no window named $1"
  xdotool search --onlyvisible --name "^$1\$" | head -n1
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

# Writes the pixels of a screen area (X Y WIDTH HEIGHT) to a file, one
# "X Y R G B" a line, X and Y relative to the area.
area_pixels() {
  local x=$1 y=$2 w=$3 h=$4 out=$5
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/client.png"
  convert "$work/client.png" -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 {print $1, $2, $3, $4, $5}' >"$out"
}

# The client area's pixels of an X client window, read through the window's
# own visual and colour map: the colours the screen shows while it has the
# focus.
client_pixels() {
  import -window "$1" "$work/client.png"
  convert "$work/client.png" -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 {print $1, $2, $3, $4, $5}' >"$2"
}

# Checks a client area's pixels: the background colour given, a black hub
# at 140..160, red tips only along the 0.1-radian ray at radii 50..99, and
# nothing drawn outside pixels 46..254. After some ticks (the default) the
# hub and some red must be there; with "first", before any tick, they may
# not be yet.
check_picture() {
  local pixels=$1 background=$2 when=${3:-ticked}
  awk -v background="$background" -v when="$when" '
    function near_ray(x, y,   dx, dy, along, across) {
      dx = x + 0.5 - 150; dy = y + 0.5 - 150
      along = dx * cos(0.1) + dy * sin(0.1); across = -dx * sin(0.1) + dy * cos(0.1)
      return along >= 44 && along <= 105 && across >= -6.5 && across <= 6.5
    }
    { colour = $3 " " $4 " " $5 }
    colour == background { seen++; next }
    colour != "255 0 0" && colour != "0 0 0" { print "foreign colour " colour " at " $1 "," $2; bad = 1; next }
    $1 < 46 || $1 > 254 || $2 < 46 || $2 > 254 { print "drawn outside 46..254 at " $1 "," $2; bad = 1 }
    colour == "255 0 0" { red++; if (!near_ray($1, $2)) { print "red off the 0.1 ray at " $1 "," $2; bad = 1 } }
    colour == "0 0 0" && $1 >= 140 && $1 < 160 && $2 >= 140 && $2 < 160 { hub++ }
    colour == "0 0 0" && !($1 >= 140 && $1 < 160 && $2 >= 140 && $2 < 160) && !near_ray($1, $2) {
      print "black off the hub and the ray at " $1 "," $2; bad = 1 }
    END {
      if (when != "first" && hub < 250) { print "the hub has only " hub + 0 " black pixels"; bad = 1 }
      if (when != "first" && red < 50) { print "only " red + 0 " red pixels"; bad = 1 }
      if (seen < 100000) { print "the background is not " background; bad = 1 }
      exit bad
    }' "$pixels" >"$work/picture.log" || { head -n 20 "$work/picture.log"; fail "the picture is wrong"; }
}

# Whether two picture files (of any format ImageMagick reads) have the same
# pixels; with a third argument, a diff image is written there. The number
# of pixels that differ goes to $work/compare.log.
same_picture() {
  compare -metric AE "$1" "$2" "${3:-null:}" 2>"$work/compare.log"
}

# Waits for the program to end (at most `limit` ms, if given); sets `code` to
# its exit code.
wait_exit() {
  local limit=${1:-$hang_ms}
  poll "$limit" sh -c "! kill -0 $program 2>/dev/null" || fail "the program did not end within $limit ms"
  code=0
  wait "$program" || code=$?
}
