# The program's main window as a user sees it under a window manager that
# publishes its borders: the frame at its designed place and size, what the
# desktop reads of it, and its picture once ticks have drawn. Needs base.sh,
# desktop.sh and picture.sh.

# Checks the frame and the window's properties; CLASS is the program file's
# name (strelka by default).
check_main_window() {
  local client=$1 class=${2:-strelka}
  placed() { [ "$(frame_geometry "$client")" = "387 212 477 325" ]; }
  poll "$hang_ms" placed || fail "frame is at $(frame_geometry "$client"), not 387 212 477 325"
  "$XPROBE" props "$client" >"$work/props" || fail "no properties: $(cat "$work/props")"
  has() { grep -qx -- "$1" "$work/props" || fail "$2: $(grep "^${1%% *} " "$work/props" || echo none)"; }
  has 'WM_NAME STRING "Form1"' "title (xprop -name, XFetchName)"
  has '_NET_WM_NAME UTF8_STRING "Form1"' "UTF-8 title"
  has "WM_CLASS STRING \"$class\" \"$class\"" "class"
  has "_NET_WM_PID CARDINAL $program" "pid"
  has "WM_CLIENT_MACHINE STRING \"$(uname -n)\"" "machine"
  has 'WM_PROTOCOLS ATOM WM_DELETE_WINDOW' "protocols"
  has 'WM_HINTS WM_HINTS input 1 state 1' "hints"
  ! grep -q '^WM_NORMAL_HINTS .*PMaxSize' "$work/props" || fail "the window is not sizeable: $(grep WM_NORMAL_HINTS "$work/props")"
  "$XPROBE" icon "$client" >"$work/icon" 2>&1 || fail "icon: $(cat "$work/icon")"
}

# Waits for the ticks to draw, then checks the whole picture.
check_drawn() {
  local client=$1
  poll "$hang_ms" hand_drawn "$client" || fail "no hand drawn"
  sleep 1
  client_pixels "$client" "$work/pixels"
  check_picture "$work/pixels" "240 240 240"
}
