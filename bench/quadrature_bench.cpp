// The double-exponential quadrature against Boost.Math's tanh_sinh and exp_sinh and GSL's
// QUADPACK routines qags, qagiu and qawf, all on the same C++ integrands at tolerance 1e-14:
// integrand calls, absolute error against the known value, and time per integral.
//
// Our routines run under the program's control word. The peers were not written for unmasked
// x87 exceptions (their arithmetic may overflow or divide by zero on purpose), so each of their
// calls runs through Quietly, with every exception masked; that costs two control-word loads per
// integral. The semi-infinite rule's trace goes to /dev/null (its cost stays in the timings); the
// benchmark's lines and the closing table go to standard error. Each contender is first checked
// against the known value; one that misses it by more than CheckTolerance is not timed.
#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "platform/fpu.h"
#include "quadrature/quadrature.h"

namespace {

constexpr double Tolerance = 1e-14;       // what every contender is asked for
constexpr double CheckTolerance = 1e-12;  // a contender further off computes another integral
constexpr double Pi = 3.141592653589793;
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr size_t GslIntervals = 1000;

enum Kind { FiniteInterval, HalfLine, Oscillating };

struct Integral {
  const char* name;
  Kind kind;
  double (*f)(double);
  double a, b;  // b: finite intervals only
  double exact;
  double omega;                      // Oscillating: f = g·sin(omega·x) or g·cos(omega·x)
  double (*g)(double);               // the slowly varying factor, for qawf
  enum gsl_integration_qawo_enum weight;
};

double Square(double x) { return x * x; }
double Exponential(double x) { return std::exp(x); }
double Lorentzian(double x) { return 1 / (1 + x * x); }
double LogOnePlus(double x) { return std::log1p(x); }
double Cosine(double x) { return std::cos(x); }
double InverseSquareRoot(double x) { return 1 / std::sqrt(x); }
double Logarithm(double x) { return std::log(x); }
double ChebyshevWeight(double x) { return 1 / std::sqrt((1 - x) * (1 + x)); }
double RootTimesLog(double x) { return std::sqrt(x) * std::log(x); }
double DecayingExponential(double x) { return std::exp(-x); }
double Gaussian(double x) { return std::exp(-x * x); }
double InverseRootTimesOnePlus(double x) { return 1 / ((1 + x) * std::sqrt(x)); }
double Sinc(double x) { return std::sin(x) / x; }
double Reciprocal(double x) { return 1 / x; }
double CosineLorentzian(double x) { return std::cos(x) / (1 + x * x); }
double SineRational(double x) { return x * std::sin(x) / (1 + x * x); }
double RationalFactor(double x) { return x / (1 + x * x); }

const double E = std::exp(1.0);

// clang-format off
const Integral integrals[] = {
  {"x^2 on [0,1]",                 FiniteInterval, Square,                  0,  1,    1.0 / 3,             0, nullptr,          GSL_INTEG_SINE},
  {"exp(x) on [0,1]",              FiniteInterval, Exponential,             0,  1,    E - 1,               0, nullptr,          GSL_INTEG_SINE},
  {"1/(1+x^2) on [0,1]",           FiniteInterval, Lorentzian,              0,  1,    Pi / 4,              0, nullptr,          GSL_INTEG_SINE},
  {"ln(1+x) on [0,1]",             FiniteInterval, LogOnePlus,              0,  1,    2 * std::log(2.0) - 1, 0, nullptr,        GSL_INTEG_SINE},
  {"cos(x) on [0,pi/2]",           FiniteInterval, Cosine,                  0,  Pi / 2, 1,                 0, nullptr,          GSL_INTEG_SINE},
  {"1/sqrt(x) on [0,1]",           FiniteInterval, InverseSquareRoot,       0,  1,    2,                   0, nullptr,          GSL_INTEG_SINE},
  {"ln(x) on [0,1]",               FiniteInterval, Logarithm,               0,  1,    -1,                  0, nullptr,          GSL_INTEG_SINE},
  {"1/sqrt(1-x^2) on [-1,1]",      FiniteInterval, ChebyshevWeight,         -1, 1,    Pi,                  0, nullptr,          GSL_INTEG_SINE},
  {"sqrt(x) ln(x) on [0,1]",       FiniteInterval, RootTimesLog,            0,  1,    -4.0 / 9,            0, nullptr,          GSL_INTEG_SINE},
  {"exp(-x) on [0,inf)",           HalfLine,       DecayingExponential,     0,  0,    1,                   0, nullptr,          GSL_INTEG_SINE},
  {"exp(-x^2) on [0,inf)",         HalfLine,       Gaussian,                0,  0,    std::sqrt(Pi) / 2,   0, nullptr,          GSL_INTEG_SINE},
  {"1/(1+x^2) on [0,inf)",         HalfLine,       Lorentzian,              0,  0,    Pi / 2,              0, nullptr,          GSL_INTEG_SINE},
  {"1/((1+x)sqrt(x)) on [0,inf)",  HalfLine,       InverseRootTimesOnePlus, 0,  0,    Pi,                  0, nullptr,          GSL_INTEG_SINE},
  {"sin(x)/x on [0,inf)",          Oscillating,    Sinc,                    0,  0,    Pi / 2,              1, Reciprocal,       GSL_INTEG_SINE},
  {"cos(x)/(1+x^2) on [0,inf)",    Oscillating,    CosineLorentzian,        0,  0,    Pi / (2 * E),        1, Lorentzian,       GSL_INTEG_COSINE},
  {"x sin(x)/(1+x^2) on [0,inf)",  Oscillating,    SineRational,            0,  0,    Pi / (2 * E),        1, RationalFactor,   GSL_INTEG_SINE},
};
// clang-format on

// What one integration gave.
struct Outcome {
  double value;
  long calls;
  std::string failure;  // empty when the contender returned a value
};

long calls = 0;
const Integral* current = nullptr;
double last_abscissa = 0;

long double OurIntegrand(double x) {
  ++calls;
  last_abscissa = x;
  return current->f(x);
}

double GslIntegrand(double x, void* params) {
  ++calls;
  return static_cast<const Integral*>(params)->f(x);
}

double GslSlowFactor(double x, void* params) {
  ++calls;
  return static_cast<const Integral*>(params)->g(x);
}

Outcome RunOurs(const Integral& q) {
  current = &q;
  calls = 0;
  double value = 0, err;
  switch (q.kind) {
    case FiniteInterval: value = IntegrateFinite(OurIntegrand, q.a, q.b, Tolerance, &err); break;
    case HalfLine: IntegrateSemiInfinite(OurIntegrand, q.a, Tolerance, &value, &err); break;
    case Oscillating: IntegrateOscillatory(OurIntegrand, q.a, q.omega, Tolerance, &value, &err); break;
  }
  return {value, calls, ""};
}

// Runs a peer with every x87 exception masked; a thrown error becomes the outcome's failure.
template <class Peer>
Outcome RunQuietly(Peer&& peer) {
  calls = 0;
  return Quietly([&]() -> Outcome {
    try {
      return {peer(), calls, ""};
    } catch (const std::exception& error) {
      return {std::numeric_limits<double>::quiet_NaN(), calls, error.what()};
    }
  });
}

boost::math::quadrature::tanh_sinh<double>& TanhSinh() {
  static auto* integrator =
      Quietly([] { return new boost::math::quadrature::tanh_sinh<double>(); });
  return *integrator;
}

boost::math::quadrature::exp_sinh<double>& ExpSinh() {
  static auto* integrator = Quietly([] { return new boost::math::quadrature::exp_sinh<double>(); });
  return *integrator;
}

Outcome RunTanhSinh(const Integral& q) {
  return RunQuietly([&] {
    return TanhSinh().integrate([&q](double x) { ++calls; return q.f(x); }, q.a, q.b, Tolerance);
  });
}

Outcome RunExpSinh(const Integral& q) {
  return RunQuietly([&] {
    return ExpSinh().integrate([&q](double x) { ++calls; return q.f(x); }, q.a, Infinity, Tolerance);
  });
}

gsl_integration_workspace* GslWorkspace() {
  static gsl_integration_workspace* workspace = gsl_integration_workspace_alloc(GslIntervals);
  return workspace;
}

// GSL's status, when it is not success, is noted in the failure text of an outcome that still
// carries GSL's value: the check against the known value decides.
Outcome WithGslStatus(Outcome outcome, int status) {
  if (status != GSL_SUCCESS) outcome.failure = std::string("GSL: ") + gsl_strerror(status);
  return outcome;
}

Outcome RunQags(const Integral& q) {
  int status = 0;
  const Outcome outcome = RunQuietly([&] {
    gsl_function function{GslIntegrand, const_cast<Integral*>(&q)};
    double value, abserr;
    status = gsl_integration_qags(&function, q.a, q.b, Tolerance, Tolerance, GslIntervals,
                                  GslWorkspace(), &value, &abserr);
    return value;
  });
  return WithGslStatus(outcome, status);
}

Outcome RunQagiu(const Integral& q) {
  int status = 0;
  const Outcome outcome = RunQuietly([&] {
    gsl_function function{GslIntegrand, const_cast<Integral*>(&q)};
    double value, abserr;
    status = gsl_integration_qagiu(&function, q.a, Tolerance, Tolerance, GslIntervals,
                                   GslWorkspace(), &value, &abserr);
    return value;
  });
  return WithGslStatus(outcome, status);
}

// qawf takes the slowly varying factor and the weight apart: it calls g, not the whole integrand.
Outcome RunQawf(const Integral& q) {
  static gsl_integration_workspace* cycles = gsl_integration_workspace_alloc(GslIntervals);
  static gsl_integration_qawo_table* table = nullptr;
  int status = 0;
  const Outcome outcome = RunQuietly([&] {
    if (!table) table = gsl_integration_qawo_table_alloc(q.omega, 1, q.weight, 25);
    gsl_integration_qawo_table_set(table, q.omega, 1, q.weight);
    gsl_function function{GslSlowFactor, const_cast<Integral*>(&q)};
    double value, abserr;
    status = gsl_integration_qawf(&function, q.a, Tolerance, GslIntervals, GslWorkspace(), cycles,
                                  table, &value, &abserr);
    return value;
  });
  return WithGslStatus(outcome, status);
}

struct Contender {
  const char* name;
  bool fits[3];  // by Kind
  Outcome (*run)(const Integral&);
};

// clang-format off
const Contender contenders[] = {
  {"ours",            {true,  true,  true }, RunOurs},
  {"boost tanh_sinh", {true,  false, false}, RunTanhSinh},
  {"gsl qags",        {true,  false, false}, RunQags},
  {"boost exp_sinh",  {false, true,  true }, RunExpSinh},
  {"gsl qagiu",       {false, true,  true }, RunQagiu},
  {"gsl qawf (g)",    {false, false, true }, RunQawf},
};
// clang-format on

struct Entry {
  const Integral* integral;
  const Contender* contender;
  Outcome outcome;
  bool agrees;
  std::string benchmark;
};

// Checks every contender on every integral it fits; ours under the fault guard, so that a
// trapped fault shows as a failure instead of ending the run.
std::vector<Entry> CheckContenders() {
  std::vector<Entry> entries;
  for (const Integral& q : integrals) {
    for (const Contender& c : contenders) {
      if (!c.fits[q.kind]) continue;
      Entry entry{&q, &c, {std::numeric_limits<double>::quiet_NaN(), 0, ""}, false, ""};
      if (c.run == RunOurs) {
        static Entry* pending;
        pending = &entry;
        const FpuFault fault = RunGuarded([](void*) { pending->outcome = RunOurs(*pending->integral); },
                                          nullptr);
        if (fault != NoFpuFault) {
          char where[80];
          std::snprintf(where, sizeof where, " at x = %.17g", last_abscissa);
          entry.outcome.calls = calls;
          entry.outcome.failure = FpuFaultMessage(fault) + std::string(where);
        }
      } else {
        entry.outcome = c.run(q);
      }
      const double error = std::fabs(entry.outcome.value - q.exact);
      entry.agrees = __builtin_islessequal(error, CheckTolerance);
      entry.benchmark = std::string(q.name) + "/" + c.name;
      entries.push_back(entry);
    }
  }
  return entries;
}

void PrintTable(const std::vector<Entry>& entries, const TableReporter& reporter) {
  std::fprintf(stderr,
               "\n### Quadrature at tolerance 1e-14 (integrand calls, |error|, µs per integral: median (min–max) "
               "of %d repetitions)\n\n",
               RepetitionCount);
  std::fprintf(stderr,
               "| integral | contender | calls | abs error | µs | time / ours | ns per call | ours per call / its | "
               "note |\n");
  std::fprintf(stderr, "|---|---|---:|---:|---:|---:|---:|---:|---|\n");
  Spread ours;
  double ours_per_call = 0;
  for (const Entry& e : entries) {
    const Spread time = e.agrees ? reporter.Seconds(e.benchmark).Scaled(1e6) : Spread{};
    const double per_call = time.Measured() && e.outcome.calls > 0 ? time.median * 1e3 / e.outcome.calls : 0;
    const bool is_ours = e.contender->run == RunOurs;
    if (is_ours) {
      ours = time;
      ours_per_call = per_call;
    }
    char per_call_text[32] = "", per_call_ratio[32] = "";
    if (per_call > 0) std::snprintf(per_call_text, sizeof per_call_text, "%.1f", per_call);
    if (!is_ours && per_call > 0 && ours_per_call > 0)
      std::snprintf(per_call_ratio, sizeof per_call_ratio, "%.2f", ours_per_call / per_call);
    std::string note = e.outcome.failure;
    if (!e.agrees) note = "misses the known value" + (note.empty() ? "" : "; " + note);
    std::fprintf(stderr, "| %s | %s | %ld | %.1e | %s | %s | %s | %s | %s |\n", is_ours ? e.integral->name : "",
                 e.contender->name, e.outcome.calls, std::fabs(e.outcome.value - e.integral->exact),
                 Cell(time, 2).c_str(), is_ours ? "1.00" : Ratio(time, ours).c_str(), per_call_text, per_call_ratio,
                 note.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  gsl_set_error_handler_off();
  if (!std::freopen("/dev/null", "w", stdout)) return 1;  // the semi-infinite rule's trace
  InitializeBenchmarks(&argc, argv);

  const std::vector<Entry> entries = CheckContenders();
  for (const Entry& e : entries) {
    if (!e.agrees) continue;
    const Integral* q = e.integral;
    const Contender* c = e.contender;
    benchmark::RegisterBenchmark(e.benchmark.c_str(), [q, c](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(c->run(*q).value);
    })->Unit(benchmark::kMicrosecond);
  }
  return RunAndPrintTable([&](const TableReporter& reporter) { PrintTable(entries, reporter); });
}
