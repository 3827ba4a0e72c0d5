# The program's main window as a user sees it under a window manager that
# publishes its borders: the frame at its designed place and size, what the
# desktop reads of it, and its picture once ticks have drawn. Needs base.sh,
# desktop.sh and picture.sh.

# Checks the frame and the window's properties.
check_main_window() {
  local client=$1 frame
  frame=$(frame_of "$client")
  placed() { [ "$(geometry "$frame")" = "387 212 477 325" ]; }
  poll "$hang_ms" placed || fail "frame is at $(geometry "$frame"), not 387 212 477 325"
  xprop -id "$client" WM_NAME | grep -q '= "Form1"$' || fail "title: $(xprop -id "$client" WM_NAME)"
  xprop -id "$client" _NET_WM_NAME | grep -q '^_NET_WM_NAME(UTF8_STRING) = "Form1"$' ||
    fail "UTF-8 title: $(xprop -id "$client" _NET_WM_NAME)"
  xprop -id "$client" WM_CLASS | grep -q '"strelka", "strelka"' || fail "class: $(xprop -id "$client" WM_CLASS)"
  xprop -id "$client" _NET_WM_PID | grep -q "= $program\$" || fail "pid: $(xprop -id "$client" _NET_WM_PID)"
  xprop -id "$client" WM_CLIENT_MACHINE | grep -q "= \"$(uname -n)\"" ||
    fail "machine: $(xprop -id "$client" WM_CLIENT_MACHINE)"
  xprop -id "$client" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 icon on the window"
  ! xprop -id "$client" WM_NORMAL_HINTS | grep -q 'maximum size' || fail "the window is not sizeable"
}

# Waits for the ticks to draw, then checks the whole picture.
check_drawn() {
  local client=$1
  hand_drawn() { client_pixels "$client" "$work/pixels" && grep -q ' 255 0 0$' "$work/pixels"; }
  poll "$hang_ms" hand_drawn || fail "no hand drawn"
  sleep 1
  client_pixels "$client" "$work/pixels"
  check_picture "$work/pixels" "240 240 240"
}
