#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS]   (default 15 seconds per target)
# RAVELKO_FUZZ_BUILD_DIR picks the build folder (default: build-fuzz, relative to the repository); RAVELKO_JOBS the build jobs.
# Each target starts from a temporary copy of its corpus in tests/regression/<target>/ (the scanner
# also from the to-do lists tests/regression/*.dat), so the kept inputs stay as they are. The
# scanner gets inputs of up to 1 MiB and a time limit per input, so a scan slower than linear
# fails the run. Fails when any target finds a crash, a timeout, a leak or a broken invariant; the
# input that found it is kept as tests/regression/<target>/<kind>-<sha1> (commit it: every later
# run replays it first) and can be replayed with build-fuzz/bin/<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
build=${RAVELKO_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${RAVELKO_JOBS:-$(nproc)}
targets=(fuzz_profile fuzz_stored_integer fuzz_todo_scanner)

# Per target: the largest input and the time one input may take, in seconds. One 1 MiB list takes
# about a second in this build (sanitizers, coverage and the reference scan included) when the scan
# is linear, and minutes when it is quadratic (tests/regression/fuzz_todo_scanner/timeout-*).
declare -A max_len=([fuzz_profile]=4096 [fuzz_stored_integer]=4096 [fuzz_todo_scanner]=1048576)
declare -A timeout=([fuzz_profile]=10 [fuzz_stored_integer]=10 [fuzz_todo_scanner]=10)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVELKO_BUILD_FUZZ=ON -DRAVELKO_BUILD_WINDOW=OFF -DBUILD_TESTING=OFF -DRAVELKO_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for target in "${targets[@]}"; do
  kept="tests/regression/$target"
  corpus="$work/$target"
  mkdir -p "$corpus"
  if [ -d "$kept" ]; then cp -r "$kept/." "$corpus/"; fi
  if [ "$target" = fuzz_todo_scanner ]; then cp tests/regression/*.dat "$corpus/"; fi
  dict=()
  if [ -f "fuzz/$target.dict" ]; then dict=(-dict="fuzz/$target.dict"); fi
  mkdir -p "$work/artifacts"
  echo "== $target: ${seconds}s, inputs up to ${max_len[$target]} bytes, ${timeout[$target]}s each" >&2
  if "$build/bin/$target" "${dict[@]}" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
       -timeout="${timeout[$target]}" -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts/$target-" "$corpus" 2>"$work/$target.log"; then
    grep -E '^stat::number_of_executed_units' "$work/$target.log" >&2 || true
  else
    tail -n 40 "$work/$target.log" >&2
    mkdir -p "$kept"
    for find in "$work/artifacts/$target-"*; do
      [ -e "$find" ] || continue
      same=""
      for old in "$kept"/*; do
        if [ -f "$old" ] && cmp -s "$find" "$old"; then same=$old; break; fi
      done
      if [ -n "$same" ]; then
        echo "the input is already kept as $same" >&2
      else
        cp "$find" "$kept/${find##*/$target-}"
        echo "kept $kept/${find##*/$target-}" >&2
      fi
    done
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs kept in tests/regression/<target>/)" >&2
  exit 1
fi
echo "fuzzing clean: ${targets[*]}" >&2
