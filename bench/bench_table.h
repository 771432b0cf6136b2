// The measurement protocol of every benchmark program, and a console reporter that keeps every
// repetition's time, so that a program can end with one table comparing the contenders of the
// same run by their medians, with the spread (min–max) of the repetitions beside them. It writes
// to standard error: standard output takes the trace lines of the code under test.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

// Every contender is run RepetitionCount times, the repetitions of all contenders shuffled
// together, each after a warm-up; arguments given to the program come after these and win.
constexpr int RepetitionCount = 7;

inline void InitializeBenchmarks(int* argc, char** argv) {
  static std::vector<char*> arguments;
  static char repetitions[40];
  std::snprintf(repetitions, sizeof repetitions, "--benchmark_repetitions=%d", RepetitionCount);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char min_time[] = "--benchmark_min_time=0.05";
  static char warm_up[] = "--benchmark_min_warmup_time=0.02";
  arguments = {argv[0], repetitions, interleave, min_time, warm_up};
  arguments.insert(arguments.end(), argv + 1, argv + *argc);
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
}

// The median of the repetitions of one contender and their least and greatest value.
struct Spread {
  double median = 0, min = 0, max = 0;

  bool Measured() const { return median > 0; }
  Spread Scaled(double factor) const { return {median * factor, min * factor, max * factor}; }
};

// The spread of a set of samples (none: all zero).
inline Spread SpreadOf(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return {median, samples.front(), samples.back()};
}

// "median (min–max)" with the given number of decimals.
inline std::string Cell(const Spread& spread, int decimals) {
  if (!spread.Measured()) return "not timed";
  char text[80];
  std::snprintf(text, sizeof text, "%.*f (%.*f–%.*f)", decimals, spread.median, decimals, spread.min, decimals,
                spread.max);
  return text;
}

// numerator/denominator of the medians, or "" when either is missing.
inline std::string Ratio(const Spread& numerator, const Spread& denominator) {
  if (!numerator.Measured() || !denominator.Measured()) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", numerator.median / denominator.median);
  return text;
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      seconds_[run.benchmark_name()].push_back(run.GetAdjustedRealTime() * TimeUnitSeconds(run.time_unit));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration of the benchmark registered as name, over its repetitions.
  Spread Seconds(const std::string& name) const {
    auto found = seconds_.find(name);
    return found == seconds_.end() ? Spread{} : SpreadOf(found->second);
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
  std::map<std::string, std::vector<double>> seconds_;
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
