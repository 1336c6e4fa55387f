// Call-up benchmarks: the scan of each to-do list against one memchr pass over the same list on one
// thread, for a byte the list does not hold (one call that reads the whole list: the speed the
// list can be read at). No goal: the figures show what a scan costs beside reading the list once,
// and what a call-up's scan of a real list costs in microseconds. Printed as ratios of medians over
// repetitions interleaved at random within one run, with both sides' ranges
// (bench/ratio_reporter.h):
//   scan/memchr LIST           ScanTodoList, as a call-up runs it
//   result/memchr LIST         writing as many candidates as the scan finds into fresh memory, and
//                              nothing else: the least that returning them costs any scan
//   literal/scan               the byte-by-byte loop of the tests, Bolvane-like
// The lists, 64 MiB each but the first:
//   call-up-size         a 40 KiB Bolvane-like list, as a call-up reads; its memchr pass reads
//                        from the cache (each side runs 1,000 times a repetition, its result
//                        released in the time)
//   bolvane-like         Bolvane-like records: binary fields, a board name, a path, a title
//   mark-free            'NOTE_ABC.TXT' 00 records: no path start anywhere, so no candidate
//   one-mark-mark-free   'C:\' and then the mark-free records: 5 million candidates, every path
//                        running back to that mark (cut at 255 bytes)
//   one-mark-dense       'C:\' and then '.STX' 00 over and over: 13 million candidates, the most
//                        a list can hold
//   dense-no-mark        '.STX' 00 over and over: 13 million entries, none with a path
//   dots                 dots alone: a dot at every byte, none matching
//   likely-dots          '.STX' 0A over and over: every dot followed by an S, none matching
//   marks                'C:\\' over and over: a path start every other byte, no dot
// (The editor starts have benchmarks of their own: bench_start.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_reporter.h"
#include "callup/todo_scanner.h"
#include "tests/callup/bolvane_like_list.h"
#include "tests/callup/literal_scan.h"

namespace {

using ravelko::TodoCandidate;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t kListBytes = std::size_t{64} << 20;

Bytes BolvaneLike(std::size_t size) {
  ravelko::testing::BolvaneLikeList builder(42);
  builder.FillTo(size);
  Bytes bytes = builder.bytes();
  bytes.resize(size);
  return bytes;
}

// `head`, then `record` over and over up to kListBytes.
Bytes Repeated(std::string_view head, std::string_view record) {
  Bytes bytes(head.begin(), head.end());
  bytes.reserve(kListBytes + record.size());
  while (bytes.size() < kListBytes) bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.resize(kListBytes);
  return bytes;
}

struct ListKind {
  const char* name;
  std::function<Bytes()> make;
};

const std::vector<ListKind>& ListKinds() {
  using namespace std::string_view_literals;
  static const std::vector<ListKind> kinds = {
      {"call-up-size", [] { return BolvaneLike(40 * 1024); }},
      {"bolvane-like", [] { return BolvaneLike(kListBytes); }},
      {"mark-free", [] { return Repeated("", "NOTE_ABC.TXT\0"sv); }},
      {"one-mark-mark-free", [] { return Repeated("C:\\", "NOTE_ABC.TXT\0"sv); }},
      {"one-mark-dense", [] { return Repeated("C:\\", ".STX\0"sv); }},
      {"dense-no-mark", [] { return Repeated("", ".STX\0"sv); }},
      {"dots", [] { return Repeated("", "."); }},
      {"likely-dots", [] { return Repeated("", ".STX\x0A"sv); }},
      {"marks", [] { return Repeated("", "C:\\\\"); }},
  };
  return kinds;
}

// A list and the bytes its memchr pass reads: the list itself when some byte value is absent from
// it, else a copy with its rarest byte replaced by a neighbour (every value occurs somewhere in the
// Bolvane-like list, whose binary fields hold any byte; the rarest once in about 8 KiB).
struct List {
  Bytes bytes;
  Bytes floorCopy;  // empty when the floor reads `bytes`
  unsigned char absent = 0;
  const Bytes& floor() const { return floorCopy.empty() ? bytes : floorCopy; }
};

const List& ListOf(const ListKind& kind) {
  static std::map<std::string, List> lists;
  const auto found = lists.find(kind.name);
  if (found != lists.end()) return found->second;
  List list{kind.make(), {}, 0};
  std::size_t counts[256] = {};
  for (unsigned char b : list.bytes) ++counts[b];
  list.absent = static_cast<unsigned char>(std::min_element(std::begin(counts), std::end(counts)) - counts);
  if (counts[list.absent] != 0) {
    list.floorCopy = list.bytes;
    for (unsigned char& b : list.floorCopy)
      if (b == list.absent) b = static_cast<unsigned char>(list.absent ^ 1);
  }
  return lists.emplace(kind.name, std::move(list)).first->second;
}

using Scan = std::function<std::vector<TodoCandidate>(const Bytes&)>;

// The calls a timed iteration makes: a call on a 40 KiB list takes microseconds.
int RoundsFor(const ListKind& kind) {
  return std::string_view(kind.name) == "call-up-size" ? 1000 : 1;
}

// The call is timed; releasing its result afterwards is the caller's and is not, but where one
// iteration makes many calls.
void TimeScan(benchmark::State& state, const Bytes& list, const Scan& scan, int rounds) {
  for (auto _ : state) {
    if (rounds == 1) {
      auto candidates = scan(list);
      benchmark::DoNotOptimize(candidates.data());
      state.PauseTiming();
      candidates = {};
      state.ResumeTiming();
      continue;
    }
    for (int k = 0; k < rounds; ++k) benchmark::DoNotOptimize(scan(list).data());
  }
  state.SetBytesProcessed(state.iterations() * rounds * static_cast<std::int64_t>(list.size()));
}

void TimeMemchr(benchmark::State& state, const List& list, int rounds) {
  const Bytes& floor = list.floor();
  for (auto _ : state) {
    for (int k = 0; k < rounds; ++k) {
      const void* found = std::memchr(floor.data(), list.absent, floor.size());
      benchmark::DoNotOptimize(found);
      if (found != nullptr) state.SkipWithError("the absent byte was found");
    }
  }
  state.SetBytesProcessed(state.iterations() * rounds * static_cast<std::int64_t>(floor.size()));
}

// `count` candidates written into fresh memory one by one, as the scan's result is, and nothing
// found: what returning that many costs any scan.
std::vector<TodoCandidate> WriteCandidates(const Bytes& list, std::size_t count) {
  std::vector<TodoCandidate> candidates;
  candidates.reserve(count);
  const std::string_view path(reinterpret_cast<const char*>(list.data()),
                              std::min<std::size_t>(list.size(), 16));
  for (std::size_t k = 0; k < count; ++k) candidates.push_back({path, k});
  return candidates;
}

std::size_t CandidatesIn(const ListKind& kind) {
  static std::map<std::string, std::size_t> counts;
  const auto found = counts.find(kind.name);
  if (found != counts.end()) return found->second;
  return counts[kind.name] = ravelko::ScanTodoList(ListOf(kind).bytes, true).size();
}

std::vector<TodoCandidate> ScanAsACallUp(const Bytes& list) {
  return ravelko::ScanTodoList(list, true);
}

std::vector<TodoCandidate> ScanLiterally(const Bytes& list) {
  return ravelko::testing::LiteralScan(list, true);
}

std::string Name(const char* what, const ListKind& kind) {
  return std::string(what) + " " + kind.name;
}

// A side that gives other candidates than the scan is not timed: it would not do the same work.
// Checked once for each side and list, before its first repetition.
bool SameAsTheScan(const std::string& side, const Bytes& list, const Scan& scan) {
  static std::map<std::string, bool> same;
  const auto found = same.find(side);
  if (found != same.end()) return found->second;
  return same[side] = scan(list) == ravelko::ScanTodoList(list, true);
}

void Add(const std::string& name, const ListKind& kind, int repetitions,
         std::function<void(benchmark::State&)> run) {
  const bool small = RoundsFor(kind) > 1;
  benchmark::RegisterBenchmark(name.c_str(), [run = std::move(run)](benchmark::State& state) { run(state); })
      ->Unit(small ? benchmark::kMicrosecond : benchmark::kMillisecond)
      ->Repetitions(repetitions);
}

void Register() {
  for (const ListKind& kind : ListKinds()) {
    const int rounds = RoundsFor(kind);
    Add(Name("memchr", kind), kind, 9,
        [&kind, rounds](auto& state) { TimeMemchr(state, ListOf(kind), rounds); });
    Add(Name("scan", kind), kind, 9,
        [&kind, rounds](auto& state) { TimeScan(state, ListOf(kind).bytes, ScanAsACallUp, rounds); });
    Add(Name("result", kind), kind, 9, [&kind, rounds](auto& state) {
      const std::size_t count = CandidatesIn(kind);
      TimeScan(
          state, ListOf(kind).bytes, [count](const Bytes& list) { return WriteCandidates(list, count); },
          rounds);
    });
  }
  const ListKind& bolvane = ListKinds()[1];
  Add("literal bolvane-like", bolvane, 3, [&bolvane](auto& state) {
    const Bytes& list = ListOf(bolvane).bytes;
    if (!SameAsTheScan("literal", list, ScanLiterally)) return state.SkipWithError("other candidates");
    TimeScan(state, list, ScanLiterally, 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  ravelko::bench::RatioReporter reporter;
  if (!ravelko::bench::RunBenchmarks(&argc, argv, reporter)) return 1;
  for (const char* side : {"scan", "result"}) {
    for (const ListKind& kind : ListKinds()) {
      const std::string what = std::string(side) + "/memchr " + kind.name;
      reporter.Figure(what.c_str(), Name(side, kind).c_str(), Name("memchr", kind).c_str());
    }
  }
  reporter.Figure("literal/scan bolvane-like", "literal bolvane-like", "scan bolvane-like");
  return 0;
}
