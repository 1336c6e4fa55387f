# Sourced by the benchmark scripts: runs two commands in turn (A B A B ...) and prints the median
# and range of each one's wall time and peak memory, and the ratio of the medians. Turns keep a
# drifting machine's speed on both sides; medians keep one lucky or slow run from moving a figure.
# Each command is a shell function that the script defines; its time is taken around the whole
# call, its peak memory by /usr/bin/time -v (the largest process it waited for).

# interleaved_runs RUNS NAME_A FUNCTION_A NAME_B FUNCTION_B: fills wall_a, wall_b (ms) and
# peak_a, peak_b (KiB), one line per run.
interleaved_runs() {
  local runs=$1 name_a=$2 fn_a=$3 name_b=$4 fn_b=$5 k start end
  wall_a=() wall_b=() peak_a=() peak_b=()
  "$fn_a" && "$fn_b"  # one warm-up of each: the list in the page cache, the programs loaded
  for ((k = 0; k < runs; k++)); do
    start=$(date +%s%N); "$fn_a"; end=$(date +%s%N)
    wall_a+=($(((end - start) / 1000))); peak_a+=("$(peak_of_last_run)")
    start=$(date +%s%N); "$fn_b"; end=$(date +%s%N)
    wall_b+=($(((end - start) / 1000))); peak_b+=("$(peak_of_last_run)")
  done
  summary "$name_a" "${wall_a[*]}" "${peak_a[*]}"
  summary "$name_b" "${wall_b[*]}" "${peak_b[*]}"
}

# Commands run under timed: /usr/bin/time -v writes into $work/time.txt.
timed() {
  /usr/bin/time -v -o "$work/time.txt" "$@"
}

peak_of_last_run() {
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt"
}

# median of whitespace-separated numbers
median() {
  tr ' ' '\n' <<<"$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

range() {
  tr ' ' '\n' <<<"$1" | sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { print low " - " high }'
}

summary() {
  local name=$1 walls=$2 peaks=$3
  printf '  %-34s wall median %8.1f ms (range %s µs), peak median %7.1f MiB (range %s KiB), %d runs\n' \
    "$name" "$(awk -v us="$(median "$walls")" 'BEGIN { print us / 1000 }')" "$(range "$walls")" \
    "$(awk -v kib="$(median "$peaks")" 'BEGIN { print kib / 1024 }')" "$(range "$peaks")" \
    "$(wc -w <<<"$walls")"
}

# ratio WHAT GOAL: the ratio of the wall medians A / B against an upper goal; 1 when missed.
ratio() {
  local what=$1 goal=$2
  awk -v a="$(median "${wall_a[*]}")" -v b="$(median "${wall_b[*]}")" -v goal="$goal" -v what="$what" 'BEGIN {
    r = a / b
    printf "ratio %s: %.2f (goal <= %g; medians)%s\n", what, r, goal, (r <= goal) ? "" : "  MISSED"
    exit (r <= goal) ? 0 : 1 }'
}

# The lock file that a copy of an older build at PATH leaves under /tmp (named by the FNV-1a hash
# of its path, as those builds named it), for the scripts that run such a build beside this one;
# this build's copies take their lock in RAVELKO_LOCK_DIR, inside the scripts' own folders.
lock_file_of() {
  perl -e 'use integer; my $h = 0xcbf29ce484222325;
           for my $c (unpack("C*", $ARGV[0])) { $h ^= $c; $h *= 0x100000001b3; }
           printf("/tmp/ravelko-%d/ravelko-%016x.lock\n", $<, $h);' "$1"
}
