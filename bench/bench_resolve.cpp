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

#include "bench/ratio_reporter.h"
#include "platform/names/dos_names.h"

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
BENCHMARK(BM_ResolveUpperCaseNames)->Unit(benchmark::kMicrosecond)->Repetitions(3);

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
BENCHMARK(BM_StatExactNames)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  ravelko::bench::RatioReporter reporter;
  if (!ravelko::bench::RunBenchmarks(&argc, argv, reporter)) return 1;
  std::error_code ec;
  fs::remove_all(TheFixture().root, ec);
  reporter.Ratio("resolve/stat", "BM_ResolveUpperCaseNames", "BM_StatExactNames", true, kGoal);
  return 0;
}
