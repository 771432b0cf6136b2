// A console reporter that also keeps every run's time, so a benchmark program can end with one
// table of ratios between the contenders measured in the same run. It writes to standard error:
// standard output takes the trace lines of the code under test.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() * TimeUnitSeconds(run.time_unit);
      for (const auto& counter : run.counters) counters_[run.benchmark_name() + ":" + counter.first] = counter.second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration of the benchmark registered as name, or 0 when it did not run.
  double Seconds(const std::string& name) const {
    auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
  }

  // The value that the benchmark registered as name reported for one of its counters.
  double Counter(const std::string& name, const std::string& counter) const {
    auto found = counters_.find(name + ":" + counter);
    return found == counters_.end() ? 0.0 : found->second;
  }

 private:
  static double TimeUnitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      case benchmark::kSecond: return 1.0;
    }
    return 1.0;
  }
  std::map<std::string, double> seconds_;
  std::map<std::string, double> counters_;
};

// Runs the registered benchmarks, then print(table) for the closing table.
template <class Print>
int RunAndPrintTable(Print print) {
  TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  print(table);
  benchmark::Shutdown();
  return 0;
}
