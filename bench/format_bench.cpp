// The half-line trace's "%lf": FormatFixed with six decimals against the C library's snprintf, on
// the values the semi-infinite rule traces for two integrands and on far abscissas up to 1e300,
// where every integer digit is written.
#include "bench/bench_table.h"
#include "platform/conversions.h"
#include "platform/fpu.h"
#include "quadrature/quadrature.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<double>* recorded = nullptr;

// Reads the values of a trace line back ("xp = 1.638850,  xm = 0.610184"): six decimals of them,
// the integer digits whole, so that they cost what the values traced cost.
void RecordTraceValues(const char* line, int length) {
  const std::string text(line, length);
  for (std::size_t equals = text.find("= "); equals != std::string::npos; equals = text.find("= ", equals + 1))
    recorded->push_back(std::strtod(text.c_str() + equals + 2, nullptr));
}

long double Decay(double x) { return std::exp(-x); }
long double Lorentz(double x) { return 1 / (1 + x * x); }

std::vector<double> TracedValues(long double (*f)(double)) {
  std::vector<double> values;
  recorded = &values;
  QuadratureTrace = RecordTraceValues;
  double integral, error;
  IntegrateSemiInfinite(f, 0, 1e-14, &integral, &error);
  QuadratureTrace = nullptr;
  return values;
}

// Abscissas as far as a half-line rule reaches: a random significand times 10^1 to 10^300.
std::vector<double> FarValues() {
  std::mt19937_64 random(20270104);
  std::vector<double> values;
  for (int i = 0; i < 100; ++i)
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -53) * std::pow(10.0, 1 + i * 3));
  return values;
}

struct ValueSet {
  const char* name;
  const char* what;
  std::vector<double> values;
};

std::vector<ValueSet> value_sets;

void FormatOurs(benchmark::State& state, const ValueSet* set) {
  char text[FixedTextSize];
  for (auto _ : state)
    for (double value : set->values) benchmark::DoNotOptimize(FormatFixed(value, 6, text));
  state.SetItemsProcessed(state.iterations() * set->values.size());
}

// printf runs with the x87 exceptions masked, as the tests compare with it: under the program's
// control word its arithmetic may trap.
void FormatPrintf(benchmark::State& state, const ValueSet* set) {
  char text[FixedTextSize];
  for (auto _ : state)
    Quietly([&] {
      for (double value : set->values) benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%lf", value));
    });
  state.SetItemsProcessed(state.iterations() * set->values.size());
}

void PrintTables(const TableReporter& table) {
  std::fprintf(stderr, "\n### The trace's %%lf (ns per value: median (min–max) of %d repetitions)\n\n",
               RepetitionCount);
  std::fprintf(stderr, "| values | count | FormatFixed | snprintf | snprintf/FormatFixed |\n|---|---:|---:|---:|---:|\n");
  for (const ValueSet& set : value_sets) {
    const double per_value = 1e9 / set.values.size();
    const Spread ours = table.Seconds(std::string("format/") + set.name + "/ours").Scaled(per_value);
    const Spread printf = table.Seconds(std::string("format/") + set.name + "/printf").Scaled(per_value);
    std::fprintf(stderr, "| %s | %zu | %s | %s | %s |\n", set.what, set.values.size(), Cell(ours, 1).c_str(),
                 Cell(printf, 1).c_str(), Ratio(printf, ours).c_str());
  }
}

// Both contenders must write the same text for every value before either is timed.
void CheckAgreement(const ValueSet& set) {
  for (double value : set.values) {
    char ours[FixedTextSize], printed[FixedTextSize];
    FormatFixed(value, 6, ours);
    Quietly([&] { return std::snprintf(printed, sizeof printed, "%lf", value); });
    if (std::strcmp(ours, printed) != 0)
      throw std::runtime_error(std::string("FormatFixed writes ") + ours + " where printf writes " + printed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeBenchmarks(&argc, argv);
  value_sets = {
      {"decay", "the trace of `exp(-x)` on [0, inf)", TracedValues(Decay)},
      {"lorentz", "the trace of `1/(1+x*x)` on [0, inf)", TracedValues(Lorentz)},
      {"far", "far abscissas, 1e1 to 1e298", FarValues()},
  };
  try {
    for (const ValueSet& set : value_sets) {
      CheckAgreement(set);
      benchmark::RegisterBenchmark((std::string("format/") + set.name + "/ours").c_str(), FormatOurs, &set);
      benchmark::RegisterBenchmark((std::string("format/") + set.name + "/printf").c_str(), FormatPrintf, &set);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "format_bench: %s\n", error.what());
    return 1;
  }
  return RunAndPrintTable(PrintTables);
}
