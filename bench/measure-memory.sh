#!/usr/bin/env bash
# Peak resident memory of one headless "ravelko /a" call-up, measured with /usr/bin/time -v in a
# temporary program folder and Wine-style prefix. Fails when the peak is above the goal.
# RAVELKO_BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
goal_kib=$((64 * 1024))

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-memory-XXXXXX")
trap 'rm -rf "$work" "$(lock_file_of "$work/prog/ravelko")"' EXIT
mkdir -p "$work/prog" "$work/prefix/dosdevices" "$work/c/comm/log" "$work/c/comm/send" \
         "$work/home" "$work/run"
chmod 700 "$work/run"
ln -s "$work/c" "$work/prefix/dosdevices/c:"
cp "$build/bin/ravelko" "$work/prog/ravelko"

# A list of a size Bolvane writes (about 40 KiB): 1000 entries, every hundredth file present.
for i in $(seq 1 1000); do
  printf 'C:\\COMM\\SEND\\F%04d.TXT\0 queued for BBS-%d\r\n' "$i" "$i"
  if [ $((i % 100)) -eq 0 ]; then : >"$work/c/comm/send/F$(printf %04d "$i").TXT"; fi
done >"$work/c/comm/log/todolst2.dat"
printf '[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=z:\\bin\\true\r\n' >"$work/prog/ravelko.ini"

env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    WINEPREFIX="$work/prefix" LANG=C.UTF-8 \
    /usr/bin/time -v -o "$work/time.txt" "$work/prog/ravelko" /a || status=$?
if [ "${status:-0}" -ne 0 ]; then
  echo "ravelko /a ended with status $status" >&2
  exit 1
fi
peak_kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")

awk -v peak="$peak_kib" -v goal="$goal_kib" 'BEGIN {
  printf "peak resident memory of a headless /a call-up: %.1f MiB (goal: at most %d MiB, %.0f%% of it)\n",
         peak / 1024, goal / 1024, 100 * peak / goal }'
if [ "$peak_kib" -gt "$goal_kib" ]; then
  echo "above the goal" >&2
  exit 1
fi
