#!/usr/bin/env bash
# Builds the render tool and draws the window at font sizes 9, 11 and 14 into docs/window-N.png,
# from settings files in a temporary folder (nothing of the user's is read or written).
# RAVELKO_BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko-render >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-render-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/prefix/dosdevices" "$work/run" docs
chmod 700 "$work/run"

for size in 9 11 14; do
  printf '[Ravelko]\r\nBolvane=c:\\comm\\bolvane\\log\r\nEditor=notepad.exe\r\nIcedFile=0\r\nAutoExit=1\r\nFontSize=%s\r\n' \
    "$size" >"$work/ravelko-$size.ini"
  printf 'docs/window-%s.png: ' "$size"
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" \
      WINEPREFIX="$work/prefix" LANG=C.UTF-8 \
      "$build/bin/ravelko-render" "$work/ravelko-$size.ini" "docs/window-$size.png"
done
