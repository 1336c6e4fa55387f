#!/usr/bin/env bash
# ravelko-scan against GNU grep -aoP with the same pattern on a 64 MiB Bolvane-like list, both
# writing to a file (grep stops at the first match when it writes to /dev/null). Goals: the ratio
# of the wall-time medians at most 1.0, and ravelko-scan's peak memory at most the list + 16 MiB.
# RAVELKO_BUILD_DIR picks the build folder (default: build); RUNS the number of runs (default 9).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-9}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko_scan bench_make_list >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-scan-grep-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/dosdevices" "$work/c"
ln -s "$work/c" "$work/prefix/dosdevices/c:"
list_bytes=$((64 * 1024 * 1024))
"$build/bin/bench_make_list" bolvane "$list_bytes" "$work/todolst2.dat"

# The scan's pattern: a drive colon or a doubled backslash, the path, ".STX" or ".TXT" in any
# letter case and a terminator below 10 (the terminator is not part of the path).
pattern='(?:[^\x81-\x9F\xE0-\xFC]:|\\\\)[^:]*?\.(?i:stx|txt)(?=[\x00-\x09])'

scan() {
  WINEPREFIX="$work/prefix" timed "$build/bin/ravelko-scan" --held "$work/todolst2.dat" >"$work/scan.out"
}
grep_list() {
  LC_ALL=C timed grep -aoP "$pattern" "$work/todolst2.dat" >"$work/grep.out" || true
}

echo "a ${list_bytes}-byte list: ravelko-scan --held and grep -aoP, $runs runs each in turn"
interleaved_runs "$runs" "ravelko-scan --held" scan "grep -aoP" grep_list
echo "  lines: ravelko-scan $(wc -l <"$work/scan.out"), grep $(wc -l <"$work/grep.out")"
met=0
ratio "ravelko-scan/grep" 1.0 || met=1
peak_goal_kib=$((list_bytes / 1024 + 16 * 1024))
peak_kib=$(median "${peak_a[*]}")
awk -v peak="$peak_kib" -v goal="$peak_goal_kib" 'BEGIN {
  printf "peak memory of ravelko-scan: %.1f MiB (goal <= list + 16 MiB = %.1f MiB)%s\n", peak / 1024, goal / 1024,
         (peak <= goal) ? "" : "  MISSED" }'
[ "$peak_kib" -le "$peak_goal_kib" ] || met=1
exit $met
