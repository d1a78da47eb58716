#pragma once

// A console reporter that remembers each benchmark's time and, after the table, prints the
// ratio of each named pair: ours against a baseline measured in the same run. Of repeated runs
// (--benchmark_repetitions) the fastest counts: on a shared machine the slower ones measure the
// load as much as the code.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qel::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Pairs of (ours, baseline) benchmark names.
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        continue;
      }
      const double time = run.GetAdjustedRealTime();
      const auto [at, first] = times_.try_emplace(run.benchmark_name(), time);
      if (!first) {
        at->second = std::min(at->second, time);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [ours, baseline] : pairs_) {
      if (times_.contains(ours) && times_.contains(baseline)) {
        std::printf("%s / %s = %.2f\n", ours.c_str(), baseline.c_str(),
                    times_[ours] / times_[baseline]);
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> times_;
};

// The main of a benchmark binary that reports these ratios.
inline int run_with_ratios(int argc, char** argv,
                           std::vector<std::pair<std::string, std::string>> pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qel::bench
