#!/usr/bin/env bash
# A second start while the window is open (on a private Xvfb display) against two yardsticks: a
# program that only connects to a Unix socket and exits, and qt_linked_idle, which loads the Qt
# libraries the window part links and does nothing. The second copy ends as soon as it finds the
# lock held, before any Qt is loaded: its time is the loading of the program and its libraries. Before the
# timing each side is checked to do its work: the second start exits 0 and prints nothing, and
# the first copy still runs; the socket program's connection succeeds.
# Goal: second start / socket program at most 2 (the second copy loads no Qt: the window part is
# loaded only by a copy that shows a window); the ratio to qt_linked_idle has no goal. RAVELKO_BUILD_DIR picks the build folder (default: build); RUNS the
# number of runs (default 21).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-21}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko qt_linked_idle connect_once >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-second-start-XXXXXX")
pids=()
cleanup() {
  # The last started first: the window ends before its display does.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/prog" "$work/prefix/dosdevices" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$build/bin/ravelko" "$build/bin/ravelko-window.so" "$work/prog/"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"

start_copy() {
  exec env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" WINEPREFIX="$work/prefix" \
    LANG=C.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb "$work/prog/ravelko" "$@"
}
start_copy &
pids+=($!)
first=$!
lock="$work/run/ravelko/ravelko.lock"  # RAVELKO_LOCK_DIR: the copies meet here
for _ in $(seq 200); do
  [ -e "$lock" ] && ! flock -n "$lock" true && break
  sleep 0.05
done
flock -n "$lock" true && { echo "the first copy does not hold its lock" >&2; exit 1; }

"$build/bin/connect_once" listen "$work/socket" &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/socket" ] && break; sleep 0.02; done

second_start() { timed env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" \
  WINEPREFIX="$work/prefix" LANG=C.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb "$work/prog/ravelko"; }
connect() { timed "$build/bin/connect_once" "$work/socket"; }
qt_idle() { timed "$build/bin/qt_linked_idle"; }

said=$(second_start 2>&1) || { echo "the second start failed: $said" >&2; exit 1; }
[ -z "$said" ] || { echo "the second start printed: $said" >&2; exit 1; }
kill -0 "$first" || { echo "the first copy ended" >&2; exit 1; }
connect || { echo "the socket program could not connect" >&2; exit 1; }

echo "a second start while the window is open on $display, $runs runs of each pair in turn"
interleaved_runs "$runs" "second start of ravelko" second_start "connect_once (socket, then exit)" connect
met=0
ratio "second start/socket program" 2 || met=1
interleaved_runs "$runs" "second start of ravelko" second_start "qt_linked_idle" qt_idle
kill -0 "$first" || { echo "the first copy ended during the runs" >&2; exit 1; }
awk -v a="$(median "${wall_a[*]}")" -v b="$(median "${wall_b[*]}")" \
  'BEGIN { printf "ratio second start/qt_linked_idle: %.2f (no goal; medians)\n", a / b }'
exit "$met"
