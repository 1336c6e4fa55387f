#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS]   (default 15 seconds per target)
# RAVELKO_FUZZ_BUILD_DIR picks the build folder (default: build-fuzz, relative to the repository); RAVELKO_JOBS the build jobs.
# Each target starts from a temporary copy of fuzz/corpus/<target>/, so the committed seeds stay
# as they are. Fails when any target finds a crash, a leak or a broken invariant; the input that
# found it is kept as <build>/fuzz-artifacts/<target>-crash-* for replaying: build-fuzz/bin/<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
build=${RAVELKO_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${RAVELKO_JOBS:-$(nproc)}
targets=(fuzz_profile fuzz_stored_integer fuzz_todo_scanner)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVELKO_BUILD_FUZZ=ON -DRAVELKO_BUILD_WINDOW=OFF -DBUILD_TESTING=OFF -DRAVELKO_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$PWD/$build/fuzz-artifacts"
failed=()
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$corpus/"; fi
  dict=()
  if [ -f "fuzz/$target.dict" ]; then dict=(-dict="fuzz/$target.dict"); fi
  mkdir -p "$work/artifacts"
  echo "== $target: ${seconds}s" >&2
  if "$build/bin/$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" "$corpus" 2>"$work/$target.log"; then
    grep -E '^stat::number_of_executed_units' "$work/$target.log" >&2 || true
  else
    tail -n 40 "$work/$target.log" >&2
    mkdir -p "$artifacts"
    cp "$work/artifacts/$target-"* "$artifacts/" 2>/dev/null || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
echo "fuzzing clean: ${targets[*]}" >&2
