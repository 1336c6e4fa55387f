// Call-up benchmarks: the scan of each to-do list against one memchr pass over the same list on one
// thread, for a byte the list does not hold (one call that reads the whole list: the speed the
// list can be read at). Goal: the scan at most 10 times that pass, on the 64 MiB Bolvane-like list
// and on each list below that costs the scan most. Printed as ratios of medians over repetitions
// interleaved at random within one run, with both sides' ranges (bench/ratio_reporter.h):
//   scan/memchr LIST           ScanTodoList, as a call-up runs it               at most 10
//   memchr form/memchr LIST    the portable form, where no vector form runs     no goal
//   literal/scan               the byte-by-byte loop of the tests, Bolvane-like  at least 3
// The lists, 64 MiB each but the first:
//   call-up-size         a 40 KiB Bolvane-like list, as a call-up reads (the memchr pass then
//                        reads from the cache)
//   bolvane-like         Bolvane-like records: binary fields, a board name, a path, a title
//   mark-free            'NOTE_ABC.TXT' 00 records: no path start anywhere, so no candidate
//   one-mark-mark-free   'C:\' and then the mark-free records: 5 million candidates, every path
//                        running back to that mark (cut at 255 bytes)
//   one-mark-dense       'C:\' and then '.STX' 00 over and over: 13 million candidates, the most
//                        a list can hold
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
#include "callup/scan_forms.h"
#include "callup/todo_scanner.h"
#include "tests/callup/bolvane_like_list.h"
#include "tests/callup/literal_scan.h"

namespace {

using ravelko::TodoCandidate;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t kListBytes = std::size_t{64} << 20;
constexpr double kScanGoal = 10.0;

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

// The call is timed; releasing its result afterwards is the caller's and is not.
void TimeScan(benchmark::State& state, const Bytes& list, const Scan& scan) {
  for (auto _ : state) {
    auto candidates = scan(list);
    benchmark::DoNotOptimize(candidates.data());
    state.PauseTiming();
    candidates = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void TimeMemchr(benchmark::State& state, const List& list) {
  const Bytes& floor = list.floor();
  for (auto _ : state) {
    const void* found = std::memchr(floor.data(), list.absent, floor.size());
    benchmark::DoNotOptimize(found);
    if (found != nullptr) state.SkipWithError("the absent byte was found");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(floor.size()));
}

std::vector<TodoCandidate> ScanAsACallUp(const Bytes& list) {
  return ravelko::ScanTodoList(list, true);
}

std::vector<TodoCandidate> ScanWithTheMemchrForm(const Bytes& list) {
  return ravelko::scan::RunnableScanForms().back().scan(list, true);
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

void Register() {
  for (const ListKind& kind : ListKinds()) {
    const int repetitions = 9;
    const benchmark::TimeUnit unit =
        std::string_view(kind.name) == "call-up-size" ? benchmark::kMicrosecond : benchmark::kMillisecond;
    benchmark::RegisterBenchmark(Name("memchr", kind).c_str(),
                                 [&kind](benchmark::State& state) { TimeMemchr(state, ListOf(kind)); })
        ->Unit(unit)
        ->Repetitions(repetitions);
    benchmark::RegisterBenchmark(
        Name("scan", kind).c_str(),
        [&kind](benchmark::State& state) { TimeScan(state, ListOf(kind).bytes, ScanAsACallUp); })
        ->Unit(unit)
        ->Repetitions(repetitions);
    benchmark::RegisterBenchmark(Name("memchr form", kind).c_str(),
                                 [&kind](benchmark::State& state) {
                                   const Bytes& list = ListOf(kind).bytes;
                                   if (!SameAsTheScan(Name("memchr form", kind), list, ScanWithTheMemchrForm))
                                     return state.SkipWithError("other candidates");
                                   TimeScan(state, list, ScanWithTheMemchrForm);
                                 })
        ->Unit(unit)
        ->Repetitions(repetitions);
  }
  const ListKind& bolvane = ListKinds()[1];
  benchmark::RegisterBenchmark("literal bolvane-like",
                               [&bolvane](benchmark::State& state) {
                                 const Bytes& list = ListOf(bolvane).bytes;
                                 if (!SameAsTheScan("literal", list, ScanLiterally))
                                   return state.SkipWithError("other candidates");
                                 TimeScan(state, list, ScanLiterally);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(3);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  ravelko::bench::RatioReporter reporter;
  if (!ravelko::bench::RunBenchmarks(&argc, argv, reporter)) return 1;
  bool met = true;
  for (const ListKind& kind : ListKinds()) {
    const std::string floor = Name("memchr", kind);
    const std::string what = "scan/memchr " + std::string(kind.name);
    met &= reporter.Ratio(what.c_str(), Name("scan", kind).c_str(), floor.c_str(), true, kScanGoal);
  }
  for (const ListKind& kind : ListKinds()) {
    const std::string what = "memchr form/memchr " + std::string(kind.name);
    reporter.Figure(what.c_str(), Name("memchr form", kind).c_str(), Name("memchr", kind).c_str());
  }
  met &= reporter.Ratio("literal/scan bolvane-like", "literal bolvane-like", "scan bolvane-like", false, 3.0);
  std::printf("%s\n", met ? "all goals met" : "some goals missed");
  return 0;
}
