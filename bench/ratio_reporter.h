// Benchmarks here state their goals as ratios of two runs measured within one process, since the
// machines are shared and noisy: this reporter prints the usual console output, keeps the time per
// iteration of every repetition of each benchmark, and prints each ratio of medians with its goal
// and the spread of both sides. The median, not the best repetition: one lucky run must not make a
// goal look met.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ravelko::bench {

// The median and the range of a benchmark's repetitions, in seconds per iteration.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
  std::size_t repetitions = 0;
};

inline Spread SpreadOf(std::vector<double> seconds) {
  Spread spread;
  if (seconds.empty()) return spread;
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  spread.median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  spread.low = seconds.front();
  spread.high = seconds.back();
  spread.repetitions = n;
  return spread;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      seconds_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                     static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median and range of one benchmark; no repetitions when it was not run (filtered out).
  Spread Of(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? Spread{} : SpreadOf(found->second);
  }

  // Prints "ratio WHAT: R (goal ...)" for the medians of top / bottom, then both sides' medians
  // and ranges; true when the goal is met or the pair was not run.
  bool Ratio(const char* what, const char* top, const char* bottom, bool atMost, double limit) const {
    const double ratio = Print(what, top, bottom, [&](double r) {
      const bool met = atMost ? r <= limit : r >= limit;
      std::printf(" (goal %s %g; medians)%s\n", atMost ? "<=" : ">=", limit, met ? "" : "  MISSED");
    });
    return ratio < 0 || (atMost ? ratio <= limit : ratio >= limit);
  }

  // The same for a figure printed to be read beside the goals, with no goal of its own.
  void Figure(const char* what, const char* top, const char* bottom) const {
    Print(what, top, bottom, [](double) { std::printf(" (no goal; medians)\n"); });
  }

 private:
  // The ratio of the medians, or -1 when the pair was not run.
  template <typename Verdict>
  double Print(const char* what, const char* top, const char* bottom, Verdict verdict) const {
    const Spread a = Of(top);
    const Spread b = Of(bottom);
    if (a.repetitions == 0 || b.repetitions == 0 || b.median <= 0) {
      std::printf("ratio %s: not measured\n", what);
      return -1;
    }
    const double ratio = a.median / b.median;
    std::printf("ratio %s: %.2f", what, ratio);
    verdict(ratio);
    for (const auto& [name, side] : {std::pair{top, a}, std::pair{bottom, b}})
      std::printf("  %-26s median %10.3f ms, range %.3f - %.3f ms over %zu repetitions\n", name,
                  side.median * 1e3, side.low * 1e3, side.high * 1e3, side.repetitions);
    return ratio;
  }

  std::map<std::string, std::vector<double>> seconds_;
};

// Runs the benchmarks of this program with the reporter; the caller then asks for its ratios.
// Repetitions of different benchmarks are interleaved at random unless the command line says
// otherwise, so that a slow spell of a shared machine falls on both sides of a ratio.
inline bool RunBenchmarks(int* argc, char** argv, RatioReporter& reporter) {
  std::vector<char*> args(argv, argv + *argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  return true;
}

}  // namespace ravelko::bench
