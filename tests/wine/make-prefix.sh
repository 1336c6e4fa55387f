#!/usr/bin/env bash
# Makes the Wine prefix the Wine tests share, with Wine's own wineboot, in a fresh folder:
#   make-prefix.sh setup FOLDER | make-prefix.sh cleanup FOLDER
# Without wine installed nothing is made (the tests then say they were skipped and why).
set -euo pipefail
action=$1
folder=$2
export WINEPREFIX="$folder/prefix" WINEDEBUG=-all HOME="$folder/home"
case "$action" in
  setup)
    rm -rf "$folder"
    command -v wineboot >/dev/null || { echo "wine is not installed: no prefix made"; exit 0; }
    mkdir -p "$HOME"
    # No display: wineboot works without one. Mono and Gecko would ask to be downloaded.
    env -u DISPLAY -u WAYLAND_DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null
    wineserver -w
    test -f "$WINEPREFIX/drive_c/windows/notepad.exe"
    echo "prefix made: $WINEPREFIX"
    ;;
  cleanup)
    if command -v wineserver >/dev/null && [ -d "$WINEPREFIX" ]; then wineserver -k || true; fi
    rm -rf "$folder"
    ;;
esac
