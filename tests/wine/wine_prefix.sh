#!/usr/bin/env bash
# start: makes the Wine prefix of this build once (Wine draws the Windows
# frame itself, so the outer geometry can be checked from outside);
# stop: ends any wineserver left on it.
set -euo pipefail
: "${WINEPREFIX:?}"
case "$1" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      env -u DISPLAY wineboot -i </dev/null >/dev/null 2>&1
      wineserver -w
      env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
      cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
      wineserver -w
    fi
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
