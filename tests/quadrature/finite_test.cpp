#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "integrands.h"
#include "platform/errors.h"
#include "quadrature/quadrature.h"
#include "quadrature/set_up.h"

namespace {

constexpr double Eps = 1e-14;

// Restores the module parameters that a test changes.
class FiniteQuadrature : public testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override {
    RefinementLimit = 256;
    SafetyFactor = 0.1;
  }
};

struct ConvergingCase {
  const char* name;
  Integrand f;
  double a, b;
  int min_calls, max_calls;
  double integral, tolerance;
  double min_estimate, max_estimate;
};

const ConvergingCase converging_cases[] = {
    // 1/3 to two units in the last place (5.55e-17 each).
    {"x^2 on [0, 1]", Square, 0, 1, 53, 53, 1.0 / 3, 1.12e-16, 6.6e-15, 6.8e-15},
    {"1/sqrt(x) on [0, 1]", InverseSquareRoot, 0, 1, 40, 120, 2, 1e-14, 0, 1e-13},
    {"1/(1 + x) on [-0.5, 3]", ReciprocalOfOnePlus, -0.5, 3, 40, 120, std::log(8.0), 1e-14, 0, 1e-13},
};

TEST_F(FiniteQuadrature, ConvergingIntegrandsAfterTwoOrMoreLevels) {
  for (const ConvergingCase& c : converging_cases) {
    SCOPED_TRACE(c.name);
    Forget();
    double err;
    const double integral = IntegrateFinite(c.f, c.a, c.b, Eps, &err);
    EXPECT_GE(Calls(), c.min_calls);
    EXPECT_LE(Calls(), c.max_calls);
    EXPECT_NEAR(integral, c.integral, c.tolerance);
    EXPECT_GE(err, c.min_estimate);
    EXPECT_LE(err, c.max_estimate);
  }
}

TEST_F(FiniteQuadrature, SingularEndPointAtZeroIsNeverEvaluated) {
  double err;
  IntegrateFinite(InverseSquareRoot, 0, 1, Eps, &err);
  EXPECT_EQ(std::count(abscissas.begin(), abscissas.end(), 0.0), 0);
  EXPECT_GT(*std::min_element(abscissas.begin(), abscissas.end()), 0.0);
}

TEST_F(FiniteQuadrature, EmptyIntervalGivesZeroAfter45CallsAtTheLimit) {
  for (double a : {0.7, -3.0, 0.0}) {
    SCOPED_TRACE(a);
    Forget();
    double err = -1;
    EXPECT_EQ(IntegrateFinite(Square, a, a, Eps, &err), 0.0);
    EXPECT_EQ(err, 0.0);
    EXPECT_EQ(Calls(), 45);
    EXPECT_EQ(std::count(abscissas.begin(), abscissas.end(), a), 45);
  }
}

TEST_F(FiniteQuadrature, SwappedLimitsNegateExactlyWithTheSameEstimateAndAbscissas) {
  double err, swapped_err;
  const double integral = IntegrateFinite(ReciprocalOfOnePlus, -0.5, 3, Eps, &err);
  const std::vector<double> forward = abscissas;
  Forget();
  const double swapped = IntegrateFinite(ReciprocalOfOnePlus, 3, -0.5, Eps, &swapped_err);
  EXPECT_EQ(swapped, -integral);
  EXPECT_EQ(swapped_err, err);
  ASSERT_EQ(abscissas.size(), forward.size());
  ASSERT_EQ(forward.size() % 2, 1u);
  EXPECT_EQ(abscissas[0], forward[0]);
  for (size_t k = 1; k < forward.size(); k += 2) {
    EXPECT_EQ(abscissas[k], forward[k + 1]) << "step " << k / 2;
    EXPECT_EQ(abscissas[k + 1], forward[k]) << "step " << k / 2;
  }
}

TEST_F(FiniteQuadrature, DiscontinuityExhaustsAllEightLevels) {
  double err;
  const double integral = IntegrateFinite(UnitStep, 0, 1, Eps, &err);
  EXPECT_GT(Calls(), 3300);
  EXPECT_LT(Calls(), 3500);
  EXPECT_LT(err, 0);
  EXPECT_NEAR(integral, 0.7, 1e-3);
  // Each level adds the midpoints of the previous grid: no abscissa on the side of a repeats.
  std::set<double> near_a;
  for (double x : abscissas)
    if (x < 0.5) near_a.insert(x);
  EXPECT_EQ(near_a.size(), (abscissas.size() - 1) / 2);
}

TEST_F(FiniteQuadrature, LevelAndSafetyParametersAreReadAtEveryCall) {
  double err;
  RefinementLimit = 2;  // the first level alone: the centre and its 13 steps
  EXPECT_NEAR(IntegrateFinite(Square, 0, 1, Eps, &err), 1.0 / 3, 1e-10);
  EXPECT_EQ(Calls(), 27);
  EXPECT_NEAR(err, -2, 1e-6);  // -(2·Theta + 1)·m with m = 2 and a tiny Theta

  RefinementLimit = 256;
  SafetyFactor = 0.001;
  Forget();
  EXPECT_NEAR(IntegrateFinite(Square, 0, 1, Eps, &err), 1.0 / 3, 1e-15);
  EXPECT_GT(Calls(), 53);  // a smaller delta lengthens every run
  EXPECT_NEAR(DoubleExponentialSetUp(Eps, 8.5).lambda, 1 - std::log(1e-17), 1e-12);

  SafetyFactor = 0.1;
  Forget();
  IntegrateFinite(Square, 0, 1, Eps, &err);
  EXPECT_EQ(Calls(), 53);
}

TEST_F(FiniteQuadrature, NaNOnALaterLevelEndsTheRefinementWithThePositiveEstimate) {
  double clean_err, err;
  IntegrateFinite(Square, 0, 1, Eps, &clean_err);
  Forget();
  double integral = 0;
  nan_source = Square;
  nan_call = 27;  // the first abscissa of the second level
  // Under the guard: a signalling comparison of the NaN would trap instead of being false.
  EXPECT_NO_THROW(Guarded([&] { integral = IntegrateFinite(WithNaNAtOneCall, 0, 1, Eps, &err); }));
  EXPECT_TRUE(std::isnan(integral));
  EXPECT_EQ(Calls(), 53);  // the NaN run still walks out until u falls to delta
  EXPECT_GT(err, 0);
  EXPECT_EQ(err, clean_err);  // Theta of the first level, m = 4 as in the clean run
}

TEST_F(FiniteQuadrature, RunsThatDoNotShrinkReachTheEndPointsThemselves) {
  // exp(P - M) passes the double range: u and d become 0 and the integrand is called at a and b.
  double err;
  EXPECT_NO_THROW(Guarded([&] { IntegrateFinite(ReciprocalOrZeroAtZero, 0, 1, Eps, &err); }));
  EXPECT_GT(std::count(abscissas.begin(), abscissas.end(), 0.0), 0);
  EXPECT_GT(std::count(abscissas.begin(), abscissas.end(), 1.0), 0);
  EXPECT_LT(err, 0);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

// x^2 until its tenth call, which divides by zero; it notes the threshold it sees then.
double* seen_location = nullptr;
double seen_threshold = 0;
long double SquareFaultingAtTheTenthCall(double x) {
  if (Calls() == 9) {
    seen_threshold = *seen_location;
    Square(x);
    volatile long double zero = 0;
    volatile long double quotient = 1 / zero;
    return quotient;
  }
  return Square(x);
}

TEST_F(FiniteQuadrature, FaultInTheIntegrandReachesTheGuardAndTheNextCallWorks) {
  double err = 0;
  seen_location = &err;
  try {
    Guarded([&] { IntegrateFinite(SquareFaultingAtTheTenthCall, 0, 1, Eps, &err); });
    FAIL() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.fault(), FpuZeroDivide);
  }
  EXPECT_EQ(Calls(), 10);  // left at once
  EXPECT_GT(seen_threshold, 0);
  EXPECT_EQ(err, seen_threshold);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  EXPECT_EQ(FpuStackDepth(), 0);

  Forget();
  EXPECT_NEAR(IntegrateFinite(Square, 0, 1, Eps, &err), 1.0 / 3, 1.12e-16);
  EXPECT_EQ(Calls(), 53);
}

}  // namespace
