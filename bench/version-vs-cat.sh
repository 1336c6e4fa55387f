#!/usr/bin/env bash
# "ravelko --version" against "cat /dev/null": the program's own start (loading it and its
# libraries, no Qt) against the plainest program start there is. Both outputs are checked before
# the timing. Goal: the ratio of the wall-time medians at most 3.
# RAVELKO_BUILD_DIR picks the build folder (default: build); RUNS the number of runs (default 21).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-21}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-version-XXXXXX")
trap 'rm -rf "$work"' EXIT

version() { timed env -i PATH=/usr/bin:/bin "$build/bin/ravelko" --version >"$work/out"; }
plain() { timed env -i PATH=/usr/bin:/bin cat /dev/null >"$work/out"; }

version && grep -q '^ravelko ' "$work/out" || { echo "ravelko --version printed: $(cat "$work/out")" >&2; exit 1; }
plain && [ ! -s "$work/out" ] || { echo "cat /dev/null printed something" >&2; exit 1; }

echo "ravelko --version and cat /dev/null, $runs runs each in turn"
interleaved_runs "$runs" "ravelko --version" version "cat /dev/null" plain
ratio "--version/cat" 3
