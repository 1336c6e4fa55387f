#!/usr/bin/env bash
# ravelko-scan against a peer that prints the same lines, on Bolvane-like lists of a call-up's size
# (40 KiB) and of 64 MiB, both writing to a file. The peer is a short Perl program (below): the
# scan's rule (a dot, STX or TXT in any letter case, a terminator below 10, the path from the
# nearest drive colon or doubled backslash below the dot, however far back, cut at 255 bytes),
# the path shown in UTF-8 with control pictures, and the ordinary file it names looked up in the
# Wine prefix's drives, folders read once each, the exact name first, else the smallest with case
# ignored. Both outputs must be identical before anything is timed. (No grep pattern does this:
# paths that share their start overlap, and a leftmost match runs across records.)
# Goals: the median of the per-run ratios ravelko-scan / peer at most 1.0 for each list (the two
# run in turn, so each ratio is taken from a pair measured side by side), and ravelko-scan's peak
# memory at most the list + 16 MiB.
# RAVELKO_BUILD_DIR picks the build folder (default: build); RUNS the number of pairs (default 9);
# LIST_BYTES the list sizes (default: 40960 67108864).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${RAVELKO_BUILD_DIR:-build}
runs=${RUNS:-9}
sizes=${LIST_BYTES:-40960 67108864}
source bench/interleaved.sh

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target ravelko_scan bench_make_list >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-scan-peer-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/dosdevices" "$work/c"
ln -s "$work/c" "$work/prefix/dosdevices/c:"

cat >"$work/peer.pl" <<'PEER'
use strict;
use warnings;
use Cwd ();
use Encode ();

my ($prefix, $file) = @ARGV;
open(my $in, '<:raw', $file) or die "$file: $!";
my $d = do { local $/; <$in> };
close $in;

# The nearest path start below a dot: the last j, from where the search before it ended, with a
# drive colon at j + 1 (the byte at j no lead byte) or a doubled backslash at j, j + 1. Each byte
# is searched once, backwards from the dot.
my ($last, $searched) = (undef, 0);
sub start_below {
  my ($dot) = @_;
  my $window = substr($d, $searched, $dot - $searched);
  my $j = rindex($window, "\\\\");
  for (my $c = length $window; ($c = rindex($window, ':', $c - 1)) > $j + 1;) {
    my $before = ord substr($window, $c - 1, 1);
    next if ($before >= 0x81 && $before <= 0x9F) || ($before >= 0xE0 && $before <= 0xFC);
    $j = $c - 1;
    last;
  }
  $last = $searched + $j if $j >= 0;
  $searched = $dot;
  return $last;
}

# A host folder's entries by their names in lower case, each the exact name first, else the
# smallest with case ignored: read once for each folder.
my %listing;
sub entry {
  my ($folder, $name) = @_;
  my $entries = $listing{$folder} //= do {
    my %by;
    if (opendir(my $dh, $folder)) {
      for my $e (sort readdir $dh) { push @{ $by{lc $e} }, $e unless $e eq '.' || $e eq '..'; }
      closedir $dh;
    }
    \%by;
  };
  my $found = $entries->{lc $name} or return undef;
  return (grep { $_ eq $name } @$found) ? $name : $found->[0];
}

# The host folder of a DOS folder, or '' when it does not exist; found once for each folder.
my %folder;
sub host_folder {
  my ($dos) = @_;
  my ($drive, $rest) = $dos =~ /^([A-Za-z]:)(.*)$/s ? (lc $1, $2) : $dos =~ /^\\\\(.*)$/s ? ('unc', $1) : return '';
  my $host = Cwd::abs_path("$prefix/dosdevices/$drive");
  return '' unless defined $host && -d $host;
  for my $part (grep { $_ ne '' } split /\\/, $rest) {
    my $found = entry($host, $part);
    return '' unless defined $found && -d "$host/$found";
    $host .= "/$found";
  }
  return $host;
}

# The host path of the ordinary file a DOS name names, or '-'.
sub host_file {
  my ($name) = @_;
  my $cut = rindex($name, "\\");
  my $dos = $cut < 0 ? substr($name, 0, 2) : substr($name, 0, $cut);
  my $host = $folder{$dos} //= host_folder($dos);
  return '-' if $host eq '';
  my $found = entry($host, substr($name, $cut < 0 ? 2 : $cut + 1));
  return defined $found && -f "$host/$found" ? "$host/$found" : '-';
}

sub shown {
  my ($path) = @_;
  $path = Encode::encode('UTF-8', Encode::decode('cp932', $path)) if $path =~ /[\x80-\xFF]/;
  $path =~ s/([\x00-\x1F\x7F])/Encode::encode('UTF-8', chr($1 eq "\x7F" ? 0x2421 : 0x2400 + ord $1))/ge;
  return $path;
}

my $out = '';
# A dot and a send-text extension with a terminator below 10; after a match the search goes on
# after the terminator, after a dot that does not match at the next byte, as the scan does.
while ($d =~ /\.(?:[Ss][Tt][Xx]|[Tt][Xx][Tt])[\x00-\x09]/g) {
  my $i = $-[0];
  my $start = start_below($i);
  next unless defined $start;
  my $length = $i + 4 - $start;
  my $path = substr($d, $start, $length < 255 ? $length : 255);
  my ($name) = $path =~ /^([^\x00]*)/;
  my $host = $name =~ /\.(?:stx|txt)$/i ? host_file($name) : '-';
  $out .= "$i\t" . shown($path) . "\t$host\n";
  if (length $out >= 65536) { print $out; $out = ''; }
}
print $out;
PEER

scan() {
  WINEPREFIX="$work/prefix" timed "$build/bin/ravelko-scan" --held "$work/todolst2.dat" >"$work/scan.out"
}
peer() {
  timed perl "$work/peer.pl" "$work/prefix" "$work/todolst2.dat" >"$work/peer.out"
}

# pair_ratios WHAT GOAL: the median and range of wall_a[k] / wall_b[k]; 1 when the goal is missed.
pair_ratios() {
  local what=$1 goal=$2 k ratios=()
  for ((k = 0; k < ${#wall_a[@]}; k++)); do
    ratios+=("$(awk -v a="${wall_a[k]}" -v b="${wall_b[k]}" 'BEGIN { printf "%.4f", a / b }')")
  done
  awk -v r="$(median "${ratios[*]}")" -v range="$(range "${ratios[*]}")" -v n="${#ratios[@]}" \
    -v goal="$goal" -v what="$what" 'BEGIN {
    printf "ratio %s: %.2f (range %s over %d pairs; goal <= %g; median of the pairs)%s\n", what, r, range, n, goal,
           (r <= goal) ? "" : "  MISSED"
    exit (r <= goal) ? 0 : 1 }'
}

met=0
for list_bytes in $sizes; do
  "$build/bin/bench_make_list" bolvane "$list_bytes" "$work/todolst2.dat"
  # A folder that exists, with files of some of the list's names in another letter case, so that
  # both sides also find files (the rest of the names lead to folders that do not exist).
  mkdir -p "$work/c/BOLVANE/Send"
  scan
  awk -F'\t' '$2 ~ /^C:\\BOLVANE\\SEND\\/ && NR % 7 == 0 && made++ < 100 {
    sub(/^C:\\BOLVANE\\SEND\\/, "", $2); print tolower($2) }' "$work/scan.out" |
    while read -r name; do : >"$work/c/BOLVANE/Send/$name"; done
  scan
  peer
  if ! cmp -s "$work/scan.out" "$work/peer.out"; then
    echo "a ${list_bytes}-byte list: the peer's lines differ from ravelko-scan's; nothing timed" >&2
    diff "$work/scan.out" "$work/peer.out" | head -n 10 >&2
    exit 1
  fi
  echo "a ${list_bytes}-byte list: ravelko-scan --held and the peer, $runs runs each in turn;" \
    "the same $(wc -l <"$work/scan.out") lines, $(grep -c $'\t/' "$work/scan.out" || true) naming files"
  interleaved_runs "$runs" "ravelko-scan --held" scan "peer (perl)" peer
  cmp -s "$work/scan.out" "$work/peer.out" || { echo "the outputs differ after timing" >&2; exit 1; }
  pair_ratios "ravelko-scan/peer, $list_bytes bytes" 1.0 || met=1
  peak_goal_kib=$((list_bytes / 1024 + 16 * 1024))
  peak_kib=$(median "${peak_a[*]}")
  awk -v peak="$peak_kib" -v goal="$peak_goal_kib" 'BEGIN {
    printf "peak memory of ravelko-scan: %.1f MiB (goal <= list + 16 MiB = %.1f MiB)%s\n", peak / 1024, goal / 1024,
           (peak <= goal) ? "" : "  MISSED" }'
  [ "$peak_kib" -le "$peak_goal_kib" ] || met=1
  rm -rf "$work/c/BOLVANE"
done
exit $met
