#!/usr/bin/env bash
# The first run's search for Bolvane's list in a large Wine prefix that holds none: 100,000 files
# (40,000 in Wine's windows folder, 60,000 in a game below Program Files, as a prefix full of
# games has them), searched by a headless first start of ravelko (no settings, no list beside the
# program, ~/.wine the only prefix) against one `find PREFIX -iname todolst2.dat` over the same
# prefix, which reads every folder. Before the timing both are checked to find no list: find
# prints nothing, ravelko ends with the missing list of its own folder (exit 1).
# Goal: first run / find at most 1.0 (the bound keeps the search below one walk of the prefix,
# the program's start included). The first run is also set against a start with the log folder
# stored, which searches nothing (no goal: the search's cost on a start). RAVELKO_BUILD_DIR picks
# the build folder (default: build); RUNS the number of runs (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-15}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-first-run-XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/prog" "$work/stored" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$build/bin/ravelko" "$work/prog/ravelko"
cp "$build/bin/ravelko" "$work/stored/ravelko"
printf '[Ravelko]\r\nBolvane=c:\\bolvane\\log\r\n' >"$work/stored/ravelko.ini"
prefix="$work/home/.wine"
python3 - "$prefix" <<'PY'
import os, sys
prefix = sys.argv[1]
def fill(base, folders, files):
    for f in range(folders):
        d = os.path.join(base, f"dir{f // 20:03d}", f"sub{f:04d}")
        os.makedirs(d, exist_ok=True)
        for n in range(files):
            open(os.path.join(d, f"file{n:03d}.dat"), "w").close()
fill(os.path.join(prefix, "drive_c/windows/system32"), 400, 100)
fill(os.path.join(prefix, "drive_c/Program Files/Game/data"), 600, 100)
os.makedirs(os.path.join(prefix, "dosdevices"), exist_ok=True)
os.symlink("../drive_c", os.path.join(prefix, "dosdevices/c:"))
PY
echo "prefix: $(find "$prefix" -type f | wc -l) files, $(find "$prefix" -type d | wc -l) folders"

run_ravelko() {  # $1: the program's folder
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" LANG=C.UTF-8 "$1/ravelko" /a
}
first_run() { timed env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" LANG=C.UTF-8 \
  "$work/prog/ravelko" /a 2>/dev/null || true; }
stored_run() { timed env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" LANG=C.UTF-8 \
  "$work/stored/ravelko" /a 2>/dev/null || true; }
one_find() { timed find "$prefix" -iname todolst2.dat; }

said=$(run_ravelko "$work/prog" 2>&1) && { echo "the first run found a list: $said" >&2; exit 1; }
case "$said" in *"PROG\\todolst2.dat: "*) ;; *) echo "the first run said: $said" >&2; exit 1 ;; esac
[ -z "$(find "$prefix" -iname todolst2.dat)" ] || { echo "find found a list" >&2; exit 1; }
[ ! -e "$work/prog/ravelko.ini" ] || { echo "the failed first run wrote settings" >&2; exit 1; }

echo "a first run's search over a prefix of 100,000 files without a list, $runs runs of each pair in turn"
interleaved_runs "$runs" "ravelko /a, first run" first_run "find -iname todolst2.dat" one_find
ratio "first run/find" 1.0 || missed=1
interleaved_runs "$runs" "ravelko /a, first run" first_run "ravelko /a, log folder stored" stored_run
awk -v a="$(median "${wall_a[*]}")" -v b="$(median "${wall_b[*]}")" \
  'BEGIN { printf "ratio first run/stored log folder: %.2f (no goal; medians)\n", a / b }'
exit "${missed:-0}"
