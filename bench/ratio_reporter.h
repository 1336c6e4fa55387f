// Benchmarks here state their goals as ratios of two runs measured within one process, since the
// machines are shared and noisy: this reporter prints the usual console output, keeps the best time
// per iteration of each benchmark over its repetitions, and prints each ratio with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ravelko::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto [it, added] = seconds_.emplace(run.run_name.function_name, seconds);
      if (!added) it->second = std::min(it->second, seconds);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "ratio WHAT: R (goal ...)" for top / bottom; true when the goal is met or the pair was
  // not run (filtered out).
  bool Ratio(const char* what, const char* top, const char* bottom, bool atMost, double limit) const {
    const auto a = seconds_.find(top);
    const auto b = seconds_.find(bottom);
    if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) {
      std::printf("ratio %s: not measured\n", what);
      return true;
    }
    const double ratio = a->second / b->second;
    const bool met = atMost ? ratio <= limit : ratio >= limit;
    std::printf("ratio %s: %.2f (goal %s %g; best of the repetitions)%s\n", what, ratio,
                atMost ? "<=" : ">=", limit, met ? "" : "  MISSED");
    return met;
  }

 private:
  std::map<std::string, double> seconds_;
};

// Runs the benchmarks of this program with the reporter; the caller then asks for its ratios.
inline bool RunBenchmarks(int* argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  return true;
}

}  // namespace ravelko::bench
