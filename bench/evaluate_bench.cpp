// The whole Evaluate command as the user meets it, the window's own Button1Click (its code page,
// the number check, three compilations, the quadrature at 1e-14 and the result text), against
// Boost.Math on the same integrand written in C++: tanh_sinh on a finite interval, exp_sinh on
// the half line, sinh_sinh on the whole line. Beside it: our quadrature alone on
// the compiled integrand, the command without its window, and the command's fixed parts one by
// one for x^2 on [0, 1].
#include "app/evaluate_command.h"
#include "app/limit_texts.h"
#include "app/main_window.h"
#include "app/start_program.h"
#include "bench/bench_table.h"
#include "bench/compiled_formula.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/conversions.h"
#include "platform/fpu.h"
#include "quadrature/quadrature.h"
#include "quadrature/robust.h"

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/sinh_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Infinity = std::numeric_limits<double>::infinity();

struct Integral {
  const char* name;
  const char* lower;  // as typed into the window (the lower limit is a plain number)
  const char* upper;
  const char* integrand;
  double a, b;
  double (*native)(double);
  double exact;
};

// clang-format off
const Integral integrals[] = {
  {"square",       "0",     "1",  "x^2",                  0,     1,  [](double x) { return x * x; },                   1.0 / 3},
  {"gaussian",     "0",     "3",  "exp(-x*x)",            0,     3,  [](double x) { return std::exp(-x * x); },        std::sqrt(Pi) / 2 * std::erf(3.0)},
  {"sinc",         "0.001", "10", "sin(x)/x",             0.001, 10, [](double x) { return std::sin(x) / x; },         1.65734759427442960},
  {"exp",          "0",     "1",  "exp(x)",               0,     1,  [](double x) { return std::exp(x); },             M_E - 1},
  {"sine",         "0",     "Pi", "sin(x)",               0,     Pi, [](double x) { return std::sin(x); },             2.0},
  {"lorentz",      "0",     "1",  "1/(1+x*x)",            0,     1,  [](double x) { return 1 / (1 + x * x); },         Pi / 4},
  {"inverse-sqrt", "0",     "1",  "1/sqrt(x)",            0,     1,  [](double x) { return 1 / std::sqrt(x); },        2.0},
  {"log",          "0",     "1",  "ln(x)",                0,     1,  [](double x) { return std::log(x); },             -1.0},
  {"peak",         "0",     "1",  "1/(0.0001+(x-0.5)^2)", 0,     1,  [](double x) { return 1 / (0.0001 + (x - 0.5) * (x - 0.5)); }, 200 * std::atan(50.0)},
  {"unit-step",    "0",     "1",  "(sgn(x-0.3)+1)/2",     0,     1,  [](double x) { return x > 0.3 ? 1.0 : x < 0.3 ? 0.0 : 0.5; }, 0.7},
  {"decay",        "0",     "inf", "exp(-x)",             0,     Infinity, [](double x) { return std::exp(-x); },      1.0},
  {"lorentz-line", "-inf",  "inf", "1/(1+x*x)",           -Infinity, Infinity, [](double x) { return 1 / (1 + x * x); }, Pi},
};
// clang-format on

// The window's command on the integral typed into its fields; its result as the field shows it.
std::string EvaluateOurs(const Integral& integral) {
  Form1->Edit3->value(integral.lower);
  Form1->Edit4->value(integral.upper);
  Form1->Edit1->value(integral.integrand);
  Form1->Button1Click(nullptr);
  return Form1->Edit2->value();
}

void RunCommand(benchmark::State& state, const Integral* integral) {
  EvaluateOurs(*integral);
  for (auto _ : state) Form1->Button1Click(nullptr);
}

long integrand_calls;

long double CountedIntegrand(double x) {
  ++integrand_calls;
  return CompiledIntegrand()(x);
}


double Limit(const char* text) { return CompiledFormula(text)(1.0); }

// A limit's value as the command takes it: the infinity its text spells, or its code's value.
double LimitValue(const char* text) {
  const int infinity = InfinityOfLimitText(text);
  return infinity != 0 ? infinity * Infinity : Limit(text);
}

// Our integration of the interval, as the command runs it.
double OurQuadrature(Integrand f, double a, double b) {
  static IntegrationState integration;
  RobustOutcome outcome;
  IntegrateRobustly(&integration, f, a, b, &outcome);
  return outcome.value;
}

// Our quadrature alone, on the compiled integrand through the window's own EvaluateIntegrand.
void RunQuadrature(benchmark::State& state, const Integral* integral) {
  const double a = LimitValue(integral->lower), b = LimitValue(integral->upper);
  CompiledFormula integrand(integral->integrand);
  integrand.MakeCurrent();
  for (auto _ : state) benchmark::DoNotOptimize(OurQuadrature(CompiledIntegrand(), a, b));
}

// Boost's integrators keep their abscissa tables: built once, as a user of them would.
template <class Integrator>
Integrator& BoostIntegrator() {
  static auto* integrator = Quietly([] { return new Integrator(); });
  return *integrator;
}

double EvaluateBoost(const Integral& integral) {
  using namespace boost::math::quadrature;
  // Boost relies on IEEE's quiet results: its calls run with the x87 exceptions masked.
  return Quietly([&] {
    auto f = [&](double x) {
      ++integrand_calls;
      return integral.native(x);
    };
    if (integral.a == -Infinity) return BoostIntegrator<sinh_sinh<double>>().integrate(f, CommandTolerance);
    if (integral.b == Infinity) return BoostIntegrator<exp_sinh<double>>().integrate(f, integral.a, integral.b, CommandTolerance);
    return BoostIntegrator<tanh_sinh<double>>().integrate(f, integral.a, integral.b, CommandTolerance);
  });
}

void RunBoost(benchmark::State& state, const Integral* integral) {
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateBoost(*integral));
}

// The command's fixed parts, for x^2 on [0, 1].
void RunWindowlessCommand(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateCommand("0", "1", "x^2").integral.value);
}

void RunCodePage(benchmark::State& state) {
  for (auto _ : state) CodePage page;
}

void NothingGuarded(void*) {}

void RunGuard(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunGuarded(NothingGuarded, nullptr));
}

void RunNumberCheck(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(StrToFloat("0"));
}

// As the window compiles: the page opened (wiped) and written for each formula.
void RunCompilations(benchmark::State& state) {
  CodePage page;
  int position;
  for (auto _ : state) {
    for (const char* text : {"0", "1", "x^2"}) {
      CompileExpression(text, page.Open(CodeBufferSize), &ResultSlot, &position);
      if (text[0] != 'x') page.Entry<void()>()();
    }
  }
}

void RunResultText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FloatToStrF(1.0 / 3, ffFixed, 15, 14));
}

void RunResultField(benchmark::State& state) {
  for (auto _ : state) Form1->Edit2->value(state.iterations() % 2 ? "0.33333333333333" : "0.33333333333334");
}

const struct {
  const char* name;
  void (*run)(benchmark::State&);
} parts[] = {
    {"the command without its window (EvaluateCommand)", RunWindowlessCommand},
    {"the code page taken and given back (its writable view made accessible, wiped, made inaccessible)", RunCodePage},
    {"the fault guard around an empty body (RunGuarded)", RunGuard},
    {"the number check of the lower limit (StrToFloat)", RunNumberCheck},
    {"three compilations, each into a wiped page, each limit run", RunCompilations},
    {"the result text (FloatToStrF)", RunResultText},
    {"the result into its field (Edit2->value)", RunResultField},
};

struct Counts {
  long ours, boost;
  double error_ours, error_boost;
};

Counts Count(const Integral& integral) {
  integrand_calls = 0;
  const double a = LimitValue(integral.lower), b = LimitValue(integral.upper);
  CompiledFormula integrand(integral.integrand);
  integrand.MakeCurrent();
  const double ours = OurQuadrature(CountedIntegrand, a, b);
  const long ours_calls = integrand_calls;
  integrand_calls = 0;
  const double boost = EvaluateBoost(integral);
  return {ours_calls, integrand_calls, std::fabs(ours - integral.exact), std::fabs(boost - integral.exact)};
}

void PrintTables(const TableReporter& table) {
  std::fprintf(stderr,
               "\n### The whole Evaluate command (µs per command: median (min–max) of %d repetitions; "
               "integrand calls; |error|)\n\n",
               RepetitionCount);
  std::fprintf(stderr,
               "| integrand | interval | Boost's rule | calls ours | calls Boost | error ours | error Boost | command µs | "
               "our quadrature µs | Boost µs | command/Boost | our quadrature ns/call | Boost ns/call |\n");
  std::fprintf(stderr, "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Integral& integral : integrals) {
    const Counts counts = Count(integral);
    const std::string base = std::string("evaluate/") + integral.name + "/";
    const Spread command = table.Seconds(base + "command").Scaled(1e6);
    const Spread quadrature = table.Seconds(base + "quadrature").Scaled(1e6);
    const Spread boost = table.Seconds(base + "boost").Scaled(1e6);
    const char* rule = integral.a == -Infinity ? "sinh_sinh" : integral.b == Infinity ? "exp_sinh" : "tanh_sinh";
    std::fprintf(stderr, "| `%s` | [%s, %s] | %s | %ld | %ld | %.1e | %.1e | %s | %s | %s | %s | %.1f | %.1f |\n",
                 integral.integrand, integral.lower, integral.upper, rule, counts.ours, counts.boost, counts.error_ours,
                 counts.error_boost, Cell(command, 2).c_str(), Cell(quadrature, 2).c_str(), Cell(boost, 2).c_str(),
                 Ratio(command, boost).c_str(), quadrature.median * 1e3 / counts.ours,
                 boost.median * 1e3 / counts.boost);
  }
  std::fprintf(stderr, "\n### The parts of the command for `x^2` on [0, 1] (µs: median (min–max) of %d repetitions)\n\n",
               RepetitionCount);
  std::fprintf(stderr, "| part | µs |\n|---|---:|\n");
  std::fprintf(stderr, "| the whole command (Button1Click) | %s |\n",
               Cell(table.Seconds("evaluate/square/command").Scaled(1e6), 2).c_str());
  std::fprintf(stderr, "| the quadrature on the compiled integrand | %s |\n",
               Cell(table.Seconds("evaluate/square/quadrature").Scaled(1e6), 2).c_str());
  for (const auto& part : parts)
    std::fprintf(stderr, "| %s | %s |\n", part.name,
                 Cell(table.Seconds(std::string("part/") + part.name).Scaled(1e6), 3).c_str());
}

// Every contender must compute the integral before any of them is timed: the window's field must
// show it to the tolerance the known value allows, Boost must reach it likewise.
void CheckAgreement(const Integral& integral) {
  const std::string shown = EvaluateOurs(integral);
  const double ours = std::strtod(shown.c_str(), nullptr), boost = EvaluateBoost(integral);
  const double scale = std::fabs(integral.exact);
  // No tanh-sinh rule reaches the tolerance across a jump: there both must only be close.
  const double reach = std::string(integral.name) == "unit-step" ? 1e-3 : 1e-12;
  if (!(std::fabs(ours - integral.exact) <= reach * scale && std::fabs(boost - integral.exact) <= reach * scale)) {
    char values[160];
    std::snprintf(values, sizeof values, ": the window shows %s, Boost gives %.17g", shown.c_str(), boost);
    throw std::runtime_error(std::string("contenders disagree on ") + integral.name + values);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeBenchmarks(&argc, argv);
  // The compiler's trace lines go to standard output, which is /dev/null here (the tables go to
  // standard error).
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  DecimalSeparator = ".";  // the checks read the field's text back
  StartProgram();  // runs the start-up command once
  try {
    for (const Integral& integral : integrals) {
      CheckAgreement(integral);
      const std::string base = std::string("evaluate/") + integral.name + "/";
      benchmark::RegisterBenchmark((base + "command").c_str(), RunCommand, &integral)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((base + "quadrature").c_str(), RunQuadrature, &integral)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((base + "boost").c_str(), RunBoost, &integral)->Unit(benchmark::kMicrosecond);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "evaluate_bench: %s\n", error.what());
    return 1;
  }
  for (const auto& part : parts)
    benchmark::RegisterBenchmark((std::string("part/") + part.name).c_str(), part.run)->Unit(benchmark::kMicrosecond);
  return RunAndPrintTable(PrintTables);
}
