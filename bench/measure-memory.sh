#!/usr/bin/env bash
# Peak resident memory of one headless "ravelko /a" call-up, measured with /usr/bin/time -v in a
# temporary program folder and Wine-style prefix, for a list of the size Bolvane writes (40 KiB)
# and for the largest list the program reads (64 MiB). Goal for each: at most 1.2 x the list's
# size + 32 MiB. Fails when a peak is above its goal. Beside them, the peak of qt_linked_idle, which
# links the same Qt libraries and does nothing: the floor a run of the program cannot go below.
# RAVELKO_BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko bench_make_list qt_linked_idle >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prog" "$work/prefix/dosdevices" "$work/c/comm/log" "$work/c/comm/send" "$work/c/bolvane/send" \
         "$work/home" "$work/run"
chmod 700 "$work/run"
ln -s "$work/c" "$work/prefix/dosdevices/c:"
cp "$build/bin/ravelko" "$work/prog/ravelko"
printf '[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=z:\\bin\\true\r\n' >"$work/prog/ravelko.ini"

# A list of a size Bolvane writes (about 40 KiB): 1000 entries, every hundredth file present.
small_list() {
  for i in $(seq 1 1000); do
    printf 'C:\\COMM\\SEND\\F%04d.TXT\0 queued for BBS-%d\r\n' "$i" "$i"
    if [ $((i % 100)) -eq 0 ]; then : >"$work/c/comm/send/F$(printf %04d "$i").TXT"; fi
  done >"$work/c/comm/log/todolst2.dat"
}

# 64 MiB of Bolvane-like records; of the files they name, those numbered below 100 exist.
large_list() {
  "$build/bin/bench_make_list" bolvane $((64 * 1024 * 1024)) "$work/c/comm/log/todolst2.dat"
  for i in $(seq 0 99); do : >"$work/c/bolvane/send/f$i.stx"; : >"$work/c/bolvane/send/f$i.txt"; done
}

missed=0
for size in small large; do
  "${size}_list"
  list_bytes=$(stat -c %s "$work/c/comm/log/todolst2.dat")
  status=0
  timed env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" \
    WINEPREFIX="$work/prefix" LANG=C.UTF-8 "$work/prog/ravelko" /a || status=$?
  if [ "$status" -ne 0 ]; then
    echo "ravelko /a ended with status $status" >&2
    exit 1
  fi
  peak_kib=$(peak_of_last_run)
  goal_kib=$(awk -v list="$list_bytes" 'BEGIN { printf "%d", 1.2 * list / 1024 + 32 * 1024 }')
  awk -v peak="$peak_kib" -v goal="$goal_kib" -v list="$list_bytes" 'BEGIN {
    printf "peak resident memory of a headless /a call-up, %d-byte list: %.1f MiB (goal <= 1.2 x list + 32 MiB = %.1f MiB)%s\n",
           list, peak / 1024, goal / 1024, (peak <= goal) ? "" : "  MISSED" }'
  [ "$peak_kib" -le "$goal_kib" ] || missed=1
done
timed "$build/bin/qt_linked_idle"
awk -v peak="$(peak_of_last_run)" 'BEGIN {
  printf "peak resident memory of a program linking the same Qt libraries and doing nothing: %.1f MiB\n", peak / 1024 }'
exit $missed
