#!/usr/bin/env bash
# End to end, exactly: the real program on SDL's dummy driver, which writes
# every frame it presents, against the core's picture after as many ticks
# (tools/snapshot). The first frames are the blank window; each one after
# them must equal the picture after that many ticks, pixel for pixel. On a
# difference a diff image is kept and its path printed.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/picture.sh"
strelka=$1 snapshot=$2 ticks=${3:-12}
kept=${TEST_OUTPUT_DIR:-$PWD}/dummy_frames_diff

mkdir "$work/frames"
# Frames go to the working directory.
(cd "$work/frames" && exec env SDL_VIDEODRIVER=dummy SDL_VIDEO_DUMMY_SAVE_FRAMES=1 "$strelka") 2>"$work/stderr" &
program=$!
started+=($program)
frames() { find "$work/frames" -name 'SDL_window*.bmp' | wc -l; }
poll "$hang_ms" sh -c "[ \$(find '$work/frames' -name 'SDL_window*.bmp' | wc -l) -ge $((ticks + 2)) ]" ||
  fail "only $(frames) frames: $(cat "$work/stderr")"
kill -TERM "$program"
wait_exit
[ "$code" = 0 ] && [ ! -s "$work/stderr" ] || fail "exit code $code, standard error: $(cat "$work/stderr")"

mapfile -t shown < <(find "$work/frames" -name 'SDL_window*.bmp' | sort)
"$snapshot" 0 "$work/blank.ppm"
blank=0
while same_picture "${shown[$blank]}" "$work/blank.ppm"; do blank=$((blank + 1)); done
[ "$blank" -ge 1 ] || fail "the first frame is not the blank window"
for ((i = blank; i < ${#shown[@]}; ++i)); do
  tick=$((i - blank + 1))
  "$snapshot" "$tick" "$work/expected.ppm"
  if ! same_picture "${shown[$i]}" "$work/expected.ppm" "$work/diff.png"; then
    mkdir -p "$kept"
    cp "${shown[$i]}" "$kept/frame.bmp"
    cp "$work/expected.ppm" "$kept/expected.ppm"
    cp "$work/diff.png" "$kept/diff.png"
    fail "frame $i differs from the picture after $tick ticks: $(cat "$work/compare.log") pixels; see $kept"
  fi
done
echo "dummy frames test passed: $blank blank frames, then $(( ${#shown[@]} - blank )) frames each equal to the picture after as many ticks"
