// Call-up benchmarks. The ratios are medians of repetitions measured within one run, printed with
// their goals:
//   scan / one memchr pass for an absent byte (the bandwidth floor)   at most 1.5
//   scan of a 64 MiB list without marks / of the Bolvane-like list    at most 3
//   literal byte-by-byte loop / scan                                  at least 3
// and, without a goal, the scan on one thread alone / the same memchr pass (a list this large is
// scanned in parts on several threads), and the same two forms on a list with one mark at its
// start and none after it (every entry's path starts at that mark, below every part but the first).
// (The editor starts have benchmarks of their own: bench_start.)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

namespace fs = std::filesystem;

const std::vector<unsigned char>& BigList() {
  static const std::vector<unsigned char> list = [] {
    ravelko::testing::BolvaneLikeList builder(42);
    builder.FillTo(64u * 1024u * 1024u);
    return builder.bytes();
  }();
  return list;
}

// The call is timed; releasing its result afterwards is the caller's and is not.
template <typename Scan>
void ScanReleasingUntimed(benchmark::State& state, const std::vector<unsigned char>& list, Scan scan) {
  for (auto _ : state) {
    auto candidates = scan(list);
    benchmark::DoNotOptimize(candidates.data());
    state.PauseTiming();
    candidates = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_ScanTodoList(benchmark::State& state) {
  ScanReleasingUntimed(state, BigList(), [](const auto& list) { return ravelko::ScanTodoList(list, true); });
}

// The same scan without the parts and threads a large list is given: the form alone.
void BM_ScanOnOneThread(benchmark::State& state) {
  ScanReleasingUntimed(state, BigList(), [](const auto& list) {
    return ravelko::detail::AvailableScanForms().front().scan(list, true);
  });
}

// The same bytes with one byte value taken out: every value occurs somewhere in the Bolvane-like
// list (its binary fields hold any byte), so the rarest one (once in about 8 KiB) is replaced by
// its neighbour, and a memchr for it passes over the whole list in one call.
struct FloorList {
  std::vector<unsigned char> bytes;
  unsigned char absent = 0;
};

const FloorList& Floor() {
  static const FloorList floor = [] {
    FloorList f{BigList(), 0};
    std::size_t counts[256] = {};
    for (unsigned char b : f.bytes) ++counts[b];
    f.absent = static_cast<unsigned char>(std::min_element(std::begin(counts), std::end(counts)) - counts);
    for (unsigned char& b : f.bytes)
      if (b == f.absent) b = static_cast<unsigned char>(f.absent ^ 1);
    return f;
  }();
  return floor;
}

// 64 MiB of entries without a drive colon or a doubled backslash: every backward search for a
// path start finds none, so this is the list that costs the scan most.
const std::vector<unsigned char>& MarkFreeList() {
  static const std::vector<unsigned char> list = [] {
    constexpr std::string_view kRecord("NOTE_ABC.TXT\0", 13);
    std::vector<unsigned char> bytes;
    bytes.reserve(64u * 1024u * 1024u + kRecord.size());
    while (bytes.size() < 64u * 1024u * 1024u) bytes.insert(bytes.end(), kRecord.begin(), kRecord.end());
    return bytes;
  }();
  return list;
}

// The mark-free list with a drive colon at its start: every entry is a candidate whose path starts
// there, 5 million of them.
const std::vector<unsigned char>& OneMarkList() {
  static const std::vector<unsigned char> list = [] {
    std::vector<unsigned char> bytes = {'C', ':', '\\'};
    bytes.insert(bytes.end(), MarkFreeList().begin(), MarkFreeList().end());
    return bytes;
  }();
  return list;
}

void BM_ScanOneMarkList(benchmark::State& state) {
  ScanReleasingUntimed(state, OneMarkList(),
                       [](const auto& list) { return ravelko::ScanTodoList(list, true); });
}

void BM_ScanOneMarkListOnOneThread(benchmark::State& state) {
  ScanReleasingUntimed(state, OneMarkList(), [](const auto& list) {
    return ravelko::detail::AvailableScanForms().front().scan(list, true);
  });
}

void BM_MemchrAbsentByte(benchmark::State& state) {
  const FloorList& floor = Floor();
  for (auto _ : state) {
    const void* found = std::memchr(floor.bytes.data(), floor.absent, floor.bytes.size());
    benchmark::DoNotOptimize(found);
    if (found != nullptr) state.SkipWithError("the absent byte was found");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(floor.bytes.size()));
}

void BM_ScanMarkFreeList(benchmark::State& state) {
  const auto& list = MarkFreeList();
  for (auto _ : state) {
    auto candidates = ravelko::ScanTodoList(list, true);
    benchmark::DoNotOptimize(candidates.data());
    if (!candidates.empty()) state.SkipWithError("a list without marks gave candidates");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_LiteralScan(benchmark::State& state) {
  ScanReleasingUntimed(state, BigList(),
                       [](const auto& list) { return ravelko::testing::LiteralScan(list, true); });
}

// The machine may be shared: each ratio takes the medians of several repetitions of both sides,
// interleaved with the others at random.
BENCHMARK(BM_MemchrAbsentByte)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_ScanTodoList)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_ScanOnOneThread)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_ScanMarkFreeList)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_ScanOneMarkList)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScanOneMarkListOnOneThread)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LiteralScan)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  ravelko::bench::RatioReporter reporter;
  if (!ravelko::bench::RunBenchmarks(&argc, argv, reporter)) return 1;
  bool met = true;
  met &= reporter.Ratio("scan/memchr", "BM_ScanTodoList", "BM_MemchrAbsentByte", true, 1.5);
  met &= reporter.Ratio("mark-free/bolvane-like", "BM_ScanMarkFreeList", "BM_ScanTodoList", true, 3.0);
  met &= reporter.Ratio("literal/scan", "BM_LiteralScan", "BM_ScanTodoList", false, 3.0);
  reporter.Figure("one-thread scan/memchr", "BM_ScanOnOneThread", "BM_MemchrAbsentByte");
  reporter.Figure("one-mark list, scan/one-thread scan", "BM_ScanOneMarkList",
                  "BM_ScanOneMarkListOnOneThread");
  std::printf("%s\n", met ? "all goals met" : "some goals missed");
  return 0;
}
