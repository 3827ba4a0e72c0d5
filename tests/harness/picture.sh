# Looking at pictures, through the probe: a window's pixels, a screen
# area's, the rule every picture of the program follows, and exact
# comparison with a picture file. Pixels are kept as text, one "X Y R G B" a
# line. Needs base.sh and desktop.sh.

# The pixels of a window into OUT, read through the window's own visual.
client_pixels() {
  "$XPROBE" shot "$1" "$work/shot.txt" && mv "$work/shot.txt" "$2"
}

# The pixels of a screen area (X Y WIDTH HEIGHT) into OUT, X and Y relative
# to the area.
area_pixels() {
  "$XPROBE" shot "root:$1,$2,$3,$4" "$work/shot.txt" && mv "$work/shot.txt" "$5"
}

# Whether a window (or root:X,Y,W,H) shows some pure red: a hand drawn.
hand_drawn() {
  client_pixels "$1" "$work/pixels" && grep -q ' 255 0 0$' "$work/pixels"
}

# Waits until a window's picture changes from what it shows now: it
# animates.
animates() {
  client_pixels "$1" "$work/still"
  changed() { client_pixels "$1" "$work/moved" && ! cmp -s "$work/still" "$work/moved"; }
  poll "$hang_ms" changed "$1"
}

# Checks the pixels of a picture of the program's client area (from the
# screen or a file): the background colour given, a black hub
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

# Waits until a window (or root:X,Y,W,H) shows exactly the picture file
# (PPM); else fails, saying how it differs and keeping the shown and
# expected pictures and their difference in KEPT (default
# $TEST_OUTPUT_DIR/pictures, or ./pictures). More of the probe's words
# (except WINDOW) may follow. WHAT names the moment in the failure.
shows_exactly() {
  local window=$1 picture=$2 what=$3
  shift 3
  local kept
  kept=${TEST_OUTPUT_DIR:-$PWD}/pictures/$(echo "$what" | tr -c 'a-zA-Z0-9\n' '_')
  mkdir -p "$kept"
  "$XPROBE" same "$window" "$picture" keep "$kept" "$@" 2>"$work/same.log" ||
    fail "$what: $(sed 's/^xprobe same: //' "$work/same.log")"
  rm -rf "$kept"
}
