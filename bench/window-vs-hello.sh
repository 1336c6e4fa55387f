#!/usr/bin/env bash
# Exec to the first mapped window: ravelko (a copy with its window part and settings in a folder of
# its own) against japanese_hello, a Qt Widgets window with a Japanese label and an edit box in IPA
# Gothic, on a private Xvfb display without a window manager. exec_to_mapped checks that each side
# maps its window before it times anything, then runs the two in turn.
# Goal: ravelko / japanese_hello at most 1.15 (medians). RAVELKO_BUILD_DIR picks the build folder
# (default: build); RUNS the number of pairs (default 21).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-21}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko exec_to_mapped japanese_hello >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-window-hello-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/prog" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$build/bin/ravelko" "$build/bin/ravelko-window.so" "$work/prog/"
printf '[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=notepad.exe\r\n' >"$work/prog/ravelko.ini"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"

echo "exec to the first mapped window on $display, $runs pairs in turn"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" LANG=C.UTF-8 DISPLAY="$display" \
  QT_QPA_PLATFORM=xcb "$build/bin/exec_to_mapped" "$runs" "$work/prog/ravelko" -- "$build/bin/japanese_hello" |
  tee "$work/result"
awk '/^ratio/ { r = $5; printf "goal <= 1.15: %s\n", (r <= 1.15) ? "met" : "MISSED"; exit (r <= 1.15) ? 0 : 1 }' \
  "$work/result"
