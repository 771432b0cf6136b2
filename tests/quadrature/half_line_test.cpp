#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "integrands.h"
#include "platform/errors.h"
#include "platform/trace.h"
#include "quadrature/quadrature.h"
#include "quadrature/set_up.h"
#include "tests/support/silenced_output.h"

namespace {

constexpr double Eps = 1e-14;
constexpr double Pi = 3.141592653589793;

struct HalfLineCase {
  const char* name;
  Integrand f;
  double omega;  // 0: the semi-infinite rule
  double integral, tolerance;
  double min_estimate, max_estimate;
  int min_calls, max_calls;
};

const HalfLineCase half_line_cases[] = {
    {"exp(-x)", DecayingExponential, 0, 1, 1e-13, 0, 1e-12, 50, 200},
    {"1/(1 + x^2)", Lorentzian, 0, Pi / 2, 1e-14, 0, 1e-12, 30, 200},
    {"sin(x)/x, omega 1", Sinc, 1, Pi / 2, 1e-14, 0, 1e-13, 100, 120},
    {"cos(x)/(1 + x^2), omega 1", CosineOverOnePlusSquare, 1, Pi / (2 * std::exp(1.0)), 1e-14, 0,
     1e-12, 80, 200},
};

// Runs the case's rule from 0; the trace of the semi-infinite rule is captured and returned.
std::string Integrate(Integrand f, double a, double omega, double eps, double* i, double* err) {
  Forget();
  if (omega != 0) {
    IntegrateOscillatory(f, a, omega, eps, i, err);
    return "";
  }
  FlushTrace();  // an earlier call's lines stay out of the capture
  testing::internal::CaptureStdout();
  IntegrateSemiInfinite(f, a, eps, i, err);
  FlushTrace();
  return testing::internal::GetCapturedStdout();
}

TEST(HalfLineQuadrature, ConvergingIntegrands) {
  for (const HalfLineCase& c : half_line_cases) {
    SCOPED_TRACE(c.name);
    double i, err;
    Integrate(c.f, 0, c.omega, Eps, &i, &err);
    EXPECT_NEAR(i, c.integral, c.tolerance);
    EXPECT_GT(err, c.min_estimate);
    EXPECT_LT(err, c.max_estimate);
    EXPECT_GE(Calls(), c.min_calls);
    EXPECT_LE(Calls(), c.max_calls);
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string XpLine(double xp, double xm) {
  char line[100];
  std::snprintf(line, sizeof line, "xp = %lf,  xm = %lf", xp, xm);
  return line;
}

TEST(HalfLineQuadrature, SemiInfiniteTraceHasOneLinePerCallRunAndStep) {
  for (Integrand f : {DecayingExponential, Lorentzian}) {
    double i, err;
    const std::vector<std::string> lines = Lines(Integrate(f, 0, 0, Eps, &i, &err));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ehp = 1.362772");
    EXPECT_EQ(lines[1], "em = 1.362772");  // E of the first run, at t = h0, is q
    int runs = 0;
    size_t steps = 0;
    for (size_t k = 1; k < lines.size(); ++k) {
      if (lines[k].rfind("em = ", 0) == 0) {
        ++runs;
        ASSERT_LT(k + 1, lines.size());
        EXPECT_EQ(lines[++k], "");  // "em = %lf\n\n"
      } else {
        // a = 0: the step's abscissas, far one first, are the distances xp and xm themselves
        ASSERT_LT(2 * steps + 2, abscissas.size());
        EXPECT_EQ(lines[k], XpLine(abscissas[2 * steps + 1], abscissas[2 * steps + 2]));
        ++steps;
      }
    }
    EXPECT_EQ(2 * steps, abscissas.size() - 1);
    // Levels 1 to L hold 1, 1, 2, 4, ... runs: 2^(L-1) in all, and at least two levels.
    EXPECT_GE(runs, 2);
    EXPECT_EQ(runs & (runs - 1), 0) << runs << " runs";
  }
}

// What a call of the semi-infinite rule from 0 gives: its integral and estimate, the abscissas
// it asked for and its trace.
struct SemiInfiniteOutcome {
  double i, err;
  std::vector<double> abscissas;
  std::string trace;

  bool operator==(const SemiInfiniteOutcome& other) const {
    return std::memcmp(&i, &other.i, sizeof i) == 0 && std::memcmp(&err, &other.err, sizeof err) == 0 &&
           abscissas == other.abscissas && trace == other.trace;
  }
};

SemiInfiniteOutcome IntegrateFromZero(Integrand f, double eps) {
  SemiInfiniteOutcome outcome;
  outcome.trace = Integrate(f, 0, 0, eps, &outcome.i, &outcome.err);
  outcome.abscissas = abscissas;
  return outcome;
}

// The terms of the steps are kept from call to call for the same eps, as the finite rule keeps
// its own: a call that reads them back, whatever calls of either rule went before, gives the bits
// and the trace of one that computes them afresh.
TEST(HalfLineQuadrature, SemiInfiniteKeptTermsGiveTheBitsAndTheTraceOfAFreshComputation) {
  const Integrand integrands[] = {DecayingExponential, Lorentzian};
  for (double eps : {1e-14, 1e-8, 1e-18}) {
    for (Integrand fresh : integrands) {
      SCOPED_TRACE(eps);
      IntegrateFromZero(fresh, eps * 10);  // another eps: nothing is kept for eps now
      const SemiInfiniteOutcome computed = IntegrateFromZero(fresh, eps);
      for (Integrand other : integrands) IntegrateFromZero(other, eps);
      double err;
      IntegrateFinite(Square, 0, 1, eps, &err);  // the finite rule's terms, kept apart
      EXPECT_TRUE(IntegrateFromZero(fresh, eps) == computed);
    }
  }
}

// exp(-x), integrating 1/(1 + x^2) over [0, inf) at another eps at its tenth call, in the middle
// of a run.
double inner_eps;
long double InnerLorentzian(double y) { return 1 / (1 + static_cast<long double>(y) * y); }
long double DecayingExponentialIntegratingInside(double x) {
  if (Calls() == 9) {
    double i, err;
    IntegrateSemiInfinite(InnerLorentzian, 0, inner_eps, &i, &err);
  }
  return DecayingExponential(x);
}

// The call around a nested one keeps its own terms, and leaves those of the nested one alone.
TEST(HalfLineQuadrature, ASemiInfiniteCallNestedInTheIntegrandKeepsItsTermsApart) {
  SilencedStandardOutput silence;
  for (double eps : {1e-14, 1e-6, 1e-18}) {  // the same terms, shorter runs, longer runs
    SCOPED_TRACE(eps);
    inner_eps = eps;
    double i, err, inner_i, inner_err, nested_i, nested_err;
    IntegrateSemiInfinite(InnerLorentzian, 0, 1e-3, &i, &err);
    IntegrateSemiInfinite(InnerLorentzian, 0, eps, &inner_i, &inner_err);
    Forget();
    IntegrateSemiInfinite(DecayingExponential, 0, 1e-14, &i, &err);
    const std::vector<double> alone = abscissas;
    Forget();
    IntegrateSemiInfinite(DecayingExponentialIntegratingInside, 0, 1e-14, &nested_i, &nested_err);
    EXPECT_EQ(abscissas, alone);
    EXPECT_EQ(nested_i, i);
    EXPECT_EQ(nested_err, err);
    IntegrateSemiInfinite(InnerLorentzian, 0, eps, &i, &err);
    EXPECT_EQ(i, inner_i);
    EXPECT_EQ(err, inner_err);
  }
  FlushTrace();
}

TEST(HalfLineQuadrature, OscillatoryRuleIgnoresTheSignOfOmega) {
  double i, err;
  Integrate(Sinc, 0, 1, Eps, &i, &err);
  const std::vector<double> forward = abscissas;
  double mirrored_i, mirrored_err;
  Integrate(Sinc, 0, -1, Eps, &mirrored_i, &mirrored_err);
  EXPECT_EQ(mirrored_i, i);
  EXPECT_EQ(mirrored_err, err);
  EXPECT_EQ(abscissas, forward);
}

TEST(HalfLineQuadrature, MismatchedFrequencyExhaustsTheLevels) {
  double i, err;
  Integrate(Sinc, 0, 2, Eps, &i, &err);
  EXPECT_LT(err, 0);
  EXPECT_GT(Calls(), 5000);
  EXPECT_NEAR(i, Pi / 2, 1e-3);
}

// A NaN at the last call of a converging run ends that run and the refinement, quietly: the
// integral is NaN and the estimate that of the clean run.
TEST(HalfLineQuadrature, NaNOnTheLastLevelGivesANaNIntegralAndTheCleanEstimate) {
  for (const HalfLineCase& c : half_line_cases) {
    SCOPED_TRACE(c.name);
    double clean_i, clean_err, i = 0, err = 0;
    Integrate(c.f, 0, c.omega, Eps, &clean_i, &clean_err);
    const int clean_calls = Calls();
    nan_source = c.f;
    nan_call = clean_calls - 1;
    EXPECT_NO_THROW(Guarded([&] { Integrate(WithNaNAtOneCall, 0, c.omega, Eps, &i, &err); }));
    EXPECT_EQ(Calls(), clean_calls);
    EXPECT_TRUE(std::isnan(i));
    EXPECT_EQ(err, clean_err);
  }
}

// The last run of sin(x)/x ends with a far point at s·K and one tail block of n samples
// s·(K + n), s·(K + n - 1), ..., s·(K + 1).
TEST(HalfLineQuadrature, TailBlocksTakeNSamplesSpacedHalfAPeriodApart) {
  for (double eps : {1e-14, 1e-6}) {
    SCOPED_TRACE(eps);
    const FourierSetUp c = OscillatorySetUp(eps, 1);
    double i, err;
    Integrate(Sinc, 0, 1, eps, &i, &err);
    ASSERT_GT(Calls(), c.n + 1);
    const double far_point = abscissas[Calls() - c.n - 1];
    for (int j = 0; j < c.n; ++j)
      EXPECT_NEAR(abscissas[Calls() - c.n + j], far_point + (c.n - j) * c.s, 1e-12) << j;
  }
}

// Lorentzian until its tenth call, which divides by zero; it notes what the caller's locations
// hold then.
struct FaultingCall {
  double omega;  // 0: the semi-infinite rule
  double i, err;
  double seen_i, seen_err;
};
FaultingCall* faulting_call = nullptr;

long double LorentzianFaultingAtTheTenthCall(double x) {
  if (Calls() == 9) {
    faulting_call->seen_i = faulting_call->i;
    faulting_call->seen_err = faulting_call->err;
    Lorentzian(x);
    volatile long double zero = 0;
    volatile long double quotient = 1 / zero;
    return quotient;
  }
  return Lorentzian(x);
}

void RunFaultingCall(void*) {
  FaultingCall& call = *faulting_call;
  if (call.omega != 0)
    IntegrateOscillatory(LorentzianFaultingAtTheTenthCall, 0, call.omega, Eps, &call.i, &call.err);
  else
    IntegrateSemiInfinite(LorentzianFaultingAtTheTenthCall, 0, Eps, &call.i, &call.err);
}

TEST(HalfLineQuadrature, FaultInTheIntegrandLeavesTheSumAndThresholdInTheCallersLocations) {
  for (double omega : {0.0, 1.0}) {
    SCOPED_TRACE(omega);
    FaultingCall call{omega, 0, 0, 0, 0};
    faulting_call = &call;
    Forget();
    FpuFault fault;
    {
      SilencedStandardOutput silence;
      fault = RunGuarded(RunFaultingCall, nullptr);
      FlushTrace();
    }
    EXPECT_EQ(fault, FpuZeroDivide);
    EXPECT_EQ(Calls(), 10);  // left at once
    EXPECT_GT(call.seen_i, 0);
    EXPECT_GT(call.seen_err, 0);
    EXPECT_EQ(call.i, call.seen_i);
    EXPECT_EQ(call.err, call.seen_err);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(FpuStackDepth(), 0);
  }
  double i, err;
  Integrate(Lorentzian, 0, 0, Eps, &i, &err);
  EXPECT_NEAR(i, Pi / 2, 1e-14);
}

}  // namespace
