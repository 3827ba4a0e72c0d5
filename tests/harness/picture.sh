# Looking at pictures: a screen area's pixels, a window's, a file's; the
# rule every picture of the program follows; and exact comparison. Pixels
# are kept as text, one "X Y R G B" a line. Needs base.sh.

# The pixels of a picture file (of any format ImageMagick reads) into OUT.
file_pixels() {
  convert "$1" -depth 8 txt:- | awk -F'[,:() ]+' 'NR > 1 {print $1, $2, $3, $4, $5}' >"$2"
}

# The pixels of a screen area (X Y WIDTH HEIGHT) into OUT, X and Y relative
# to the area.
area_pixels() {
  import -window root -crop "${3}x${4}+${1}+${2}" +repage "$work/area.png"
  file_pixels "$work/area.png" "$5"
}

# The client area's pixels of an X client window into OUT, read through the
# window's own visual and colour map: the colours the screen shows while it
# has the focus.
client_pixels() {
  import -window "$1" "$work/client.png"
  file_pixels "$work/client.png" "$2"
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

# Whether two picture files (of any format ImageMagick reads) have the same
# pixels; with a third argument, a diff image is written there. The number
# of pixels that differ goes to $work/compare.log.
same_picture() {
  compare -metric AE "$1" "$2" "${3:-null:}" 2>"$work/compare.log"
}
