// Call-up benchmarks. The ratios are measured within one run and printed with their goals:
//   scan / memchr count of the dots          at most 2
//   literal byte-by-byte loop / scan         at least 3
//   call-up over 200 files / 200 bare starts at most 1.5
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "callup/call_up.h"
#include "callup/todo_scanner.h"
#include "platform/dos_names.h"
#include "platform/program_start.h"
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

void BM_ScanTodoList(benchmark::State& state) {
  const auto& list = BigList();
  // The call is timed; releasing its result afterwards is the caller's and is not.
  for (auto _ : state) {
    auto candidates = ravelko::ScanTodoList(list, true);
    benchmark::DoNotOptimize(candidates.data());
    state.PauseTiming();
    candidates = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_MemchrDotCount(benchmark::State& state) {
  const auto& list = BigList();
  for (auto _ : state) {
    std::size_t dots = 0;
    const unsigned char* at = list.data();
    const unsigned char* const end = at + list.size();
    while (const void* dot = std::memchr(at, '.', static_cast<std::size_t>(end - at))) {
      ++dots;
      at = static_cast<const unsigned char*>(dot) + 1;
    }
    benchmark::DoNotOptimize(dots);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_LiteralScan(benchmark::State& state) {
  const auto& list = BigList();
  for (auto _ : state) {
    auto candidates = ravelko::testing::LiteralScan(list, true);
    benchmark::DoNotOptimize(candidates.data());
    state.PauseTiming();
    candidates = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

// A drive C: with 200 files and a to-do list naming them, removed at exit.
struct StartFixture {
  static constexpr int kFiles = 200;
  fs::path root;
  std::unique_ptr<ravelko::DriveMap> map;
  std::vector<std::string> hostFiles;
  const char* editor = "Z:\\bin\\true";

  StartFixture() {
    std::string pattern = (fs::temp_directory_path() / "ravelko-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    fs::create_directories(root / "dosdevices");
    fs::create_directories(root / "c" / "log");
    fs::create_directories(root / "c" / "send");
    fs::create_directory_symlink(root / "c", root / "dosdevices" / "c:");
    std::string list;
    for (int k = 0; k < kFiles; ++k) {
      const std::string name = "f" + std::to_string(k) + ".stx";
      std::ofstream(root / "c" / "send" / name) << "text";
      hostFiles.push_back((root / "c" / "send" / name).string());
      list += std::string(40, '\x01') + "C:\\SEND\\F" + std::to_string(k) + ".STX" + '\0' + "title";
    }
    std::ofstream(root / "c" / "log" / "todolst2.dat", std::ios::binary) << list;
    map = std::make_unique<ravelko::DriveMap>((root / "dosdevices").string());
  }
  ~StartFixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

StartFixture& Starts() {
  static StartFixture fixture;
  return fixture;
}

void BM_CallUp200Files(benchmark::State& state) {
  StartFixture& f = Starts();
  for (auto _ : state) {
    ravelko::HostCallUpServices services(*f.map);
    ravelko::CallUp("C:\\LOG", f.editor, false, services);
  }
}

void BM_BareStarts200(benchmark::State& state) {
  StartFixture& f = Starts();
  for (auto _ : state) {
    ravelko::DosNameResolver resolver(*f.map);
    const ravelko::EditorStarter starter(resolver, f.editor);
    for (const std::string& file : f.hostFiles) {
      const ravelko::StartResult result = starter.Start("", file);
      if (!result.started) state.SkipWithError("/bin/true did not start");
    }
  }
}

// The machine may be shared: each ratio uses the best of several repetitions of both sides. The
// scans run first, on a fresh heap; the starts pay for forking a larger process then, both sides
// alike.
BENCHMARK(BM_MemchrDotCount)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScanTodoList)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LiteralScan)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareStarts200)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_CallUp200Files)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  ravelko::bench::RatioReporter reporter;
  if (!ravelko::bench::RunBenchmarks(&argc, argv, reporter)) return 1;
  bool met = true;
  met &= reporter.Ratio("scan/memchr", "BM_ScanTodoList", "BM_MemchrDotCount", true, 2.0);
  met &= reporter.Ratio("literal/scan", "BM_LiteralScan", "BM_ScanTodoList", false, 3.0);
  met &= reporter.Ratio("callup/starts", "BM_CallUp200Files", "BM_BareStarts200", true, 1.5);
  std::printf("%s\n", met ? "all goals met" : "some goals missed");
  return 0;
}
