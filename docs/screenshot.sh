#!/usr/bin/env bash
# Retakes docs/strelka.png: the real window under Xvfb and openbox after three
# seconds of ticks, its frame included. Usage: docs/screenshot.sh build/dev/strelka
export XPROBE=${XPROBE:-$(dirname "$1")/tests/support/xprobe}
. "$(dirname "$0")/../tests/harness/base.sh"
. "$(dirname "$0")/../tests/harness/desktop.sh"
start_desktop
start_program "$1"
client=$(wait_window)
sleep 3
read -r x y w h < <(frame_geometry "$client")
"$XPROBE" shot "root:$x,$y,$w,$h" "$(dirname "$0")/strelka.png"
