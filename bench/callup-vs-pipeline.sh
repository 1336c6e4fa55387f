#!/usr/bin/env bash
# A headless "ravelko /a" call-up against a shell pipeline that does the same job, on a 16 MiB
# to-do list naming 1,000 existing files (FILES and LIST_BYTES change them: FILES=1 LIST_BYTES=4096
# is one file on a 4 KiB list, where the program's own start counts most): grep picks the paths out, sed turns them into host paths
# of drive C:, awk finds each file with letter case ignored (the files are lower case, the list
# upper case) and xargs starts the editor once per file. The editor is /bin/true for both.
# Goal: the ratio of the wall-time medians at most GOAL (default 1.0).
# RAVELKO_BUILD_DIR picks the build folder (default: build); RUNS the number of runs (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-7}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko bench_make_list >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-callup-pipeline-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prog" "$work/prefix/dosdevices" "$work/c/comm/log" "$work/c/comm/send" "$work/home" "$work/run"
chmod 700 "$work/run"
ln -s "$work/c" "$work/prefix/dosdevices/c:"
cp "$build/bin/ravelko" "$work/prog/ravelko"
files=${FILES:-1000}
list_bytes=${LIST_BYTES:-$((16 * 1024 * 1024))}
"$build/bin/bench_make_list" naming "$files" "$list_bytes" "$work/c/comm/log/todolst2.dat"
for ((i = 1; i <= files; i++)); do : >"$work/c/comm/send/$(printf 'f%04d.txt' "$i")"; done
# The settings beside the program copy, with this editor (a DOS name).
write_ini() {
  printf '[Ravelko]\r\nBolvane=c:\\comm\\log\r\nEditor=%s\r\nAutoExit=1\r\n' "$1" >"$work/prog/ravelko.ini"
}
write_ini 'z:\bin\true'

pattern='(?:[^\x81-\x9F\xE0-\xFC]:|\\\\)[^:]*?\.(?i:stx|txt)(?=[\x00-\x09])'
# The pipeline lists drive C: once, as the call-up lists each folder once.
cat >"$work/pipeline.sh" <<'PIPELINE'
set -e
listing=$(mktemp)
find "$2" -type f >"$listing"
LC_ALL=C grep -aoP "$3" "$1" |
  sed -e 's/^[A-Za-z]://' -e 's|\\|/|g' |
  awk -v root="$2" 'NR == FNR { host[tolower(substr($0, length(root) + 1))] = $0; next }
                    (tolower($0) in host) { print host[tolower($0)] }' "$listing" - |
  xargs -d '\n' -n1 "${4:-/bin/true}"
rm -f "$listing"
PIPELINE

callup() {
  timed env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" RAVELKO_LOCK_DIR="$work/run" WINEPREFIX="$work/prefix" \
    LANG=C.UTF-8 "$work/prog/ravelko" /a
}
pipeline() {
  timed sh "$work/pipeline.sh" "$work/c/comm/log/todolst2.dat" "$work/c" "$pattern"
}

# Both sides start the editor once per file: counted once with an editor that records its file.
printf '#!/bin/sh\necho "$1" >>"%s/started.txt"\n' "$work" >"$work/record.sh"
chmod +x "$work/record.sh"
write_ini "z:${work//\//\\}\\record.sh"
callup
started=$(wc -l <"$work/started.txt" 2>/dev/null || echo 0)
piped=$(sh "$work/pipeline.sh" "$work/c/comm/log/todolst2.dat" "$work/c" "$pattern" echo | wc -l)
echo "editor starts: ravelko /a $started, pipeline $piped (of $files files)"
write_ini 'z:\bin\true'

echo "a ${list_bytes}-byte list naming $files files: ravelko /a headless and the pipeline, $runs runs each in turn"
interleaved_runs "$runs" "ravelko /a (headless)" callup "grep | sed | awk | xargs -n1" pipeline
ratio "callup/pipeline" "${GOAL:-1.0}"
