// The whole Evaluate command (three compilations, the quadrature at 1e-14 and the result text)
// against Boost.Math's tanh_sinh on the same integrand written in C++, and against our quadrature
// fed by a muParser integrand instead of compiled code.
#include "app/main_window.h"
#include "bench/bench_table.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/conversions.h"
#include "platform/fpu.h"
#include "quadrature/quadrature.h"

#include <boost/math/quadrature/tanh_sinh.hpp>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Tolerance = 1e-14;

struct Integral {
  const char* name;
  const char* lower;  // as typed into the window (the lower limit is a plain number)
  const char* upper;
  const char* integrand;
  const char* muparser_upper;
  const char* muparser_integrand;
  double a, b;
  double (*native)(double);
  double exact;
};

// clang-format off
const Integral integrals[] = {
  {"square",       "0",  "1",  "x^2",                  "1",   "x^2",                 0, 1,  [](double x) { return x * x; },                   1.0 / 3},
  {"exp",          "0",  "1",  "exp(x)",               "1",   "exp(x)",              0, 1,  [](double x) { return std::exp(x); },             M_E - 1},
  {"sine",         "0",  "Pi", "sin(x)",               "_pi", "sin(x)",              0, Pi, [](double x) { return std::sin(x); },             2.0},
  {"lorentz",      "0",  "1",  "1/(1+x*x)",            "1",   "1/(1+x*x)",           0, 1,  [](double x) { return 1 / (1 + x * x); },         Pi / 4},
  {"sqrt",         "0",  "1",  "sqrt(x)",              "1",   "sqrt(x)",             0, 1,  [](double x) { return std::sqrt(x); },            2.0 / 3},
  {"inverse-sqrt", "0",  "1",  "1/sqrt(x)",            "1",   "1/sqrt(x)",           0, 1,  [](double x) { return 1 / std::sqrt(x); },        2.0},
  {"log",          "0",  "1",  "ln(x)",                "1",   "ln(x)",               0, 1,  [](double x) { return std::log(x); },             -1.0},
  {"semicircle",   "-1", "1",  "sqrt(1-x*x)",          "1",   "sqrt(1-x*x)",         -1, 1, [](double x) { return std::sqrt(1 - x * x); },    Pi / 2},
  {"peak",         "0",  "1",  "1/(0.0001+(x-0.5)^2)", "1",   "1/(0.0001+(x-0.5)^2)", 0, 1, [](double x) { return 1 / (0.0001 + (x - 0.5) * (x - 0.5)); }, 200 * std::atan(50.0)},
  {"gaussian",     "-3", "3",  "exp(-x*x)",            "3",   "exp(-x*x)",           -3, 3, [](double x) { return std::exp(-x * x); },        std::sqrt(Pi) * std::erf(3.0)},
  {"oscillating",  "0",  "1",  "x*sin(10*x)",          "1",   "x*sin(10*x)",         0, 1,  [](double x) { return x * std::sin(10 * x); },    (std::sin(10.0) - 10 * std::cos(10.0)) / 100},
  {"unit-step",    "0",  "1",  "(sgn(x-0.3)+1)/2",     "1",   "(sign(x-0.3)+1)/2",   0, 1,  [](double x) { return x > 0.3 ? 1.0 : x < 0.3 ? 0.0 : 0.5; }, 0.7},
};
// clang-format on

long integrand_calls;

// Ours: the window's command with the window's own integrand, which runs the compiled code.
long double CompiledIntegrand(double x) {
  ++integrand_calls;
  return EvaluateIntegrand(x);
}

using CompiledCode = void (*)();

// As the window compiles: the page opened, written, sealed.
CompiledCode Compile(const char* text, CodePage& page) {
  int position;
  const CompileStatus status = CompileExpression(text, page.Open(), &ResultSlot, &position);
  page.Seal();
  if (status != NoError) throw std::runtime_error(text);
  return page.Entry<void()>();
}

double CompileAndRun(const char* text, CodePage& page) {
  Compile(text, page)();
  return ResultSlot;
}

double EvaluateOurs(const Integral& integral) {
  CodePage page;
  *FindVariable("x") = 1.0;
  StrToFloat(integral.lower);
  double a = CompileAndRun(integral.lower, page);
  double b = CompileAndRun(integral.upper, page);
  CurrentCode = Compile(integral.integrand, page);
  double error;
  double result = IntegrateFinite(CompiledIntegrand, a, b, Tolerance, &error);
  benchmark::DoNotOptimize(FloatToStrF(result, ffFixed, 15, 14));
  return result;
}

// Our quadrature with a muParser integrand: what the compiled code buys.
mu::Parser* muparser;
double muparser_x;

long double MuParserIntegrand(double x) {
  ++integrand_calls;
  muparser_x = x;
  return muparser->Eval();
}

double EvaluateWithMuParser(const Integral& integral) {
  mu::Parser parser;
  parser.DefineVar("x", &muparser_x);
  muparser = &parser;
  muparser_x = 1.0;
  StrToFloat(integral.lower);
  parser.SetExpr(integral.lower);
  double a = parser.Eval();
  parser.SetExpr(integral.muparser_upper);
  double b = parser.Eval();
  parser.SetExpr(integral.muparser_integrand);
  double error;
  double result = IntegrateFinite(MuParserIntegrand, a, b, Tolerance, &error);
  benchmark::DoNotOptimize(FloatToStrF(result, ffFixed, 15, 14));
  return result;
}

// Boost's integrator keeps its abscissa tables: built once, as a user of it would.
boost::math::quadrature::tanh_sinh<double>& BoostIntegrator() {
  static boost::math::quadrature::tanh_sinh<double> integrator;
  return integrator;
}

double EvaluateBoost(const Integral& integral) {
  // Boost relies on IEEE's quiet results: its calls run with the x87 exceptions masked.
  return Quietly([&] {
    auto f = [&](double x) {
      ++integrand_calls;
      return integral.native(x);
    };
    return BoostIntegrator().integrate(f, integral.a, integral.b, Tolerance);
  });
}

using Contender = double (*)(const Integral&);

struct Outcome {
  long calls;
  double error;
};

Outcome Measure(Contender contender, const Integral& integral) {
  integrand_calls = 0;
  double value = contender(integral);
  return {integrand_calls, std::fabs(value - integral.exact)};
}

void Run(benchmark::State& state, Contender contender, const Integral* integral) {
  for (auto _ : state) benchmark::DoNotOptimize(contender(*integral));
}

const struct {
  const char* name;
  Contender run;
} contenders[] = {
    {"ours", EvaluateOurs},
    {"muparser", EvaluateWithMuParser},
    {"boost", EvaluateBoost},
};

void PrintTable(const TableReporter& table) {
  std::fprintf(stderr, "\n### The whole Evaluate command (µs per command, integrand calls, |error|)\n\n");
  std::fprintf(stderr,
               "| integrand | interval | calls ours | calls Boost | error ours | error Boost | ours µs | "
               "ours+muParser µs | Boost µs | muParser/ours | Boost/ours |\n");
  std::fprintf(stderr, "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Integral& integral : integrals) {
    Outcome ours = Measure(EvaluateOurs, integral), boost = Measure(EvaluateBoost, integral);
    std::string base = std::string("evaluate/") + integral.name + "/";
    double t_ours = table.Seconds(base + "ours") * 1e6, t_mu = table.Seconds(base + "muparser") * 1e6;
    double t_boost = table.Seconds(base + "boost") * 1e6;
    std::fprintf(stderr, "| `%s` | [%s, %s] | %ld | %ld | %.1e | %.1e | %.2f | %.2f | %.2f | %.2f | %.2f |\n",
                 integral.integrand, integral.lower, integral.upper, ours.calls, boost.calls, ours.error,
                 boost.error, t_ours, t_mu, t_boost, t_mu / t_ours, t_boost / t_ours);
  }
}

// Every contender must compute the same integral before any of them is timed: ours and the
// muParser-fed quadrature to the last bits, Boost to the tolerance its own estimate allows.
void CheckAgreement(const Integral& integral) {
  double ours = EvaluateOurs(integral), mu = EvaluateWithMuParser(integral), boost = EvaluateBoost(integral);
  double scale = std::fabs(integral.exact);
  // No tanh-sinh rule reaches the tolerance across a jump: there both must only be close.
  double reach = std::string(integral.name) == "unit-step" ? 1e-3 : 1e-9;
  bool agree = std::fabs(ours - mu) <= 1e-14 * scale && std::fabs(ours - integral.exact) <= reach * scale &&
               std::fabs(boost - integral.exact) <= reach * scale;
  if (!agree) {
    char values[160];
    std::snprintf(values, sizeof values, ": ours %.17g, muParser-fed %.17g, Boost %.17g", ours, mu, boost);
    throw std::runtime_error(std::string("contenders disagree on ") + integral.name + values);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;  // the compiler's trace lines
  try {
    for (const Integral& integral : integrals) {
      CheckAgreement(integral);
      for (const auto& contender : contenders)
        benchmark::RegisterBenchmark((std::string("evaluate/") + integral.name + "/" + contender.name).c_str(),
                                     Run, contender.run, &integral)
            ->Unit(benchmark::kMicrosecond);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "evaluate_bench: %s\n", error.what());
    return 1;
  }
  return RunAndPrintTable(PrintTable);
}
