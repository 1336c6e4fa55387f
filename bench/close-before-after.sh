#!/usr/bin/env bash
# A headless "ravelko /a" whose close rewrites all seven settings, with two builds of the program:
# OLD (an earlier build, given as the first argument or OLD_RAVELKO) and NEW (this tree's, or the
# second argument). The list names nothing, so the run is the start, the settings read, a call-up
# that starts nothing and the close. Before each run the settings file gets back the same seven
# values in a form the close writes differently, so each close changes every key.
# Prints both sides' medians and ranges and the ratio NEW/OLD of the wall-time medians.
# RAVELKO_BUILD_DIR picks the build folder (default: build); RUNS the number of runs (default 21).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-21}
old=${1:-${OLD_RAVELKO:-}}
new=${2:-$build/bin/ravelko}
if [[ -z $old || ! -x $old ]]; then
  echo "usage: $0 OLD_RAVELKO [NEW_RAVELKO]  (OLD_RAVELKO: a ravelko built from an earlier commit)" >&2
  exit 2
fi
source bench/interleaved.sh
if [[ $# -lt 2 ]]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j4 --target ravelko >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-close-XXXXXX")
trap 'rm -rf "$work" "$(lock_file_of "$work/old/ravelko")" "$(lock_file_of "$work/new/ravelko")"' EXIT
mkdir -p "$work/old" "$work/new" "$work/prefix/dosdevices" "$work/c/comm/log" "$work/home" "$work/run"
chmod 700 "$work/run"
ln -s "$work/c" "$work/prefix/dosdevices/c:"
cp "$old" "$work/old/ravelko"
cp "$new" "$work/new/ravelko"
printf 'no entries' >"$work/c/comm/log/todolst2.dat"

reset_ini() {
  printf '[Ravelko]\r\nFormLeft=0x10\r\nFormTop=$20\r\nBolvane=C:\\COMM\\LOG\r\nEditor=NOTEPAD.EXE\r\nIcedFile=2\r\nAutoExit=0x1\r\nFontSize=$0B\r\n' \
    >"$work/$1/ravelko.ini"
}
run_side() {
  reset_ini "$1"
  timed env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" WINEPREFIX="$work/prefix" \
    LANG=C.UTF-8 "$work/$1/ravelko" /a
}
close_old() { run_side old; }
close_new() { run_side new; }

# Both sides must do the same work: the same settings file after the close.
close_old && close_new
if ! cmp -s "$work/old/ravelko.ini" "$work/new/ravelko.ini"; then
  echo "the two builds write different settings:" >&2
  diff <(cat -A "$work/old/ravelko.ini") <(cat -A "$work/new/ravelko.ini") >&2 || true
  exit 1
fi

echo "headless ravelko /a with a close that rewrites all seven keys, $runs runs each in turn"
interleaved_runs "$runs" "after (one replacement)" close_new "before (key by key)" close_old
ratio "after/before" 1.0 || true
