// Resolving many upper-case DOS names against lower-case host files must cost about one stat
// each: 1,000 names in a folder of 10,000 files through the existence test, with a fresh resolver
// per run (so the folder's listing is part of the cost), against 1,000 stat calls on the exact
// host names. Prints the ratio of the two within this run.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kNames = 1000;
constexpr double kGoal = 4.0;

struct Fixture {
  fs::path root;
  std::vector<std::string> dosNames;
  std::vector<std::string> hostPaths;
};

Fixture& TheFixture() {
  static Fixture fixture = [] {
    Fixture f;
    std::string pattern = (fs::temp_directory_path() / "ravelko-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    f.root = fs::canonical(pattern);
    const fs::path folder = f.root / "drives/c/mail/outbox";
    fs::create_directories(folder);
    fs::create_directories(f.root / "dosdevices");
    fs::create_directory_symlink(f.root / "drives/c", f.root / "dosdevices/c:");
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(name, sizeof name, "msg%05d.txt", i);
      std::ofstream(folder / name) << "x";
    }
    for (int i = 0; i < kNames; ++i) {
      const int file = i * (kFiles / kNames) + 3;
      std::snprintf(name, sizeof name, "MSG%05d.TXT", file);
      f.dosNames.push_back(std::string("C:\\MAIL\\OUTBOX\\") + name);
      std::snprintf(name, sizeof name, "msg%05d.txt", file);
      f.hostPaths.push_back((folder / name).string());
    }
    return f;
  }();
  return fixture;
}

void BM_ResolveUpperCaseNames(benchmark::State& state) {
  Fixture& f = TheFixture();
  const ravelko::DriveMap map((f.root / "dosdevices").string());
  for (auto _ : state) {
    ravelko::DosNameResolver resolver(map);
    int found = 0;
    for (const auto& name : f.dosNames) found += resolver.FindOrdinaryFile(name) ? 1 : 0;
    if (found != kNames) state.SkipWithError("a name was not found");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ResolveUpperCaseNames)->Unit(benchmark::kMicrosecond);

void BM_StatExactNames(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    int found = 0;
    struct stat st {};
    for (const auto& path : f.hostPaths) found += ::stat(path.c_str(), &st) == 0 ? 1 : 0;
    if (found != kNames) state.SkipWithError("a file was not found");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_StatExactNames)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of every run beside the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::error_code ec;
  fs::remove_all(TheFixture().root, ec);

  const auto resolve = reporter.times.find("BM_ResolveUpperCaseNames");
  const auto stat = reporter.times.find("BM_StatExactNames");
  if (resolve == reporter.times.end() || stat == reporter.times.end() || stat->second <= 0) {
    std::printf("ratio resolve/stat: not measured\n");
    return 0;
  }
  const double ratio = resolve->second / stat->second;
  std::printf("ratio resolve/stat: %.2f (goal <= %.0f)%s\n", ratio, kGoal,
              ratio <= kGoal ? "" : "  ABOVE GOAL");
  return 0;
}
