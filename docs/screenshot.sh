#!/usr/bin/env bash
# Retakes docs/strelka.png: the real window under Xvfb and openbox after three
# seconds of ticks. Usage: docs/screenshot.sh build/dev/strelka
. "$(dirname "$0")/../tests/harness/base.sh"
. "$(dirname "$0")/../tests/harness/desktop.sh"
start_desktop
start_program "$1"
client=$(wait_window)
sleep 3
read -r x y w h < <(geometry "$(frame_of "$client")")
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$(dirname "$0")/strelka.png"
