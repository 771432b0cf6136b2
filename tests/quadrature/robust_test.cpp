#include "quadrature/robust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/quadrature/compiled_integral.h"
#include "tests/support/silenced_output.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr long double Pi = 3.14159265358979323846L;

#include "tests/quadrature/robust_cases.inc"

long calls;

long double CountedIntegrand(double x) {
  ++calls;
  return CompiledIntegrand(x);
}

long double MirroredIntegrand(double x) { return CountedIntegrand(-x); }

// Where the rule converges cleanly the result is the rule's own, to the bit: the finite rule's
// value and estimate, its calls and those of the check that confirms it (the 10-point
// Gauss-Legendre rule, and the 20-point one after it where the first disagrees, where its last
// two levels still differ by more than the tolerance; a second evaluation where it has a steep
// end); on a half line the half-line rule's value and estimate, its calls alone where its levels
// settle and the second evaluation's added where they do not; on the whole line the sum of the two
// halves and the larger estimate.
TEST(RobustIntegration, WhereTheRuleConvergesCleanlyItsResultStandsToTheBit) {
  constexpr int SecondEvaluation = -1;  // more calls, as many as a second evaluation takes
  struct Clean {
    const char *lower, *upper, *integrand;
    int check_calls;
  };
  const Clean cases[] = {
      {"0",    "1",   "x^2",         10},
      {"1",    "0",   "x^2",         10},
      {"-0.5", "3",   "1/(1+x)",     30},
      {"0",    "1",   "1/sqrt(x)",   SecondEvaluation},
      {"0",    "Pi",  "sin(x)",      10},
      {"1",    "2",   "ln(x)",       0},
      {"0",    "inf", "exp(-x)",     0},
      {"1.5",  "inf", "1/(1+x^2)",   SecondEvaluation},
      {"-inf", "1",   "exp(x)",      0},
      {"-inf", "inf", "exp(-(x^2))", 0},
      {"-inf", "inf", "1/(1+x^2)",   0},
  };
  for (const Clean& c : cases) {
    SCOPED_TRACE(std::string(c.integrand) + " from " + c.lower + " to " + c.upper);
    CodePage page;
    const RobustOutcome o = Integrate({"clean", c.lower, c.upper, c.integrand, Exists, 0}, page);
    const double lower = Limit(c.lower, page), upper = Limit(c.upper, page);
    MakeCurrentIntegrand(Compile(c.integrand, page));
    SilencedStandardOutput silenced;
    calls = 0;
    double value, estimate;
    if (lower == -Infinity && upper == Infinity) {
      double right, right_estimate, left, left_estimate;
      IntegrateSemiInfinite(CountedIntegrand, 0, RobustTolerance, &right, &right_estimate);
      IntegrateSemiInfinite(MirroredIntegrand, 0, RobustTolerance, &left, &left_estimate);
      volatile double sum = right + left;
      value = sum;
      estimate = std::max(right_estimate, left_estimate);
    } else if (upper == Infinity) {
      IntegrateSemiInfinite(CountedIntegrand, lower, RobustTolerance, &value, &estimate);
    } else if (lower == -Infinity) {
      IntegrateSemiInfinite(MirroredIntegrand, -upper, RobustTolerance, &value, &estimate);
    } else {
      value = IntegrateFinite(CountedIntegrand, lower, upper, RobustTolerance, &estimate);
    }
    ASSERT_GE(estimate, 0);
    EXPECT_EQ(o.value, value);
    EXPECT_EQ(o.error_estimate, estimate);
    EXPECT_EQ(o.limitation, NoLimitation);
    if (c.check_calls == SecondEvaluation) {
      EXPECT_GT(o.evaluations, calls);
    } else {
      EXPECT_EQ(o.evaluations, calls + c.check_calls);
      EXPECT_EQ(o.split_count, 0);
    }
  }
}

// A singular point at a limit other than a lower 0 that the pieces approaching it cannot
// extrapolate (the integral of 1/(t·ln(t)^2) converges like 1/ln(t)): the outcome names the limit,
// as the caller named it, and how close x came to it; reversing the limits negates the value.
TEST(RobustIntegration, ASingularLimitIsNamedWithTheClosestDistance) {
  const RobustOutcome up = Integrate({"", "2.5", "3", "1/((3-x)*ln(3-x)^2)", Exists, 0});
  EXPECT_EQ(up.limitation, SingularAtLimit);
  EXPECT_EQ(up.limit_place, UpperEnd);
  EXPECT_EQ(up.limit_point, 3);
  EXPECT_EQ(up.limit_distance, 3 - std::nextafter(3.0, 0.0));
  EXPECT_LT(up.error_estimate, 0);
  EXPECT_LE(std::fabs(up.value - 1 / std::log(2.0)), -up.error_estimate);
  const RobustOutcome down = Integrate({"", "3", "2.5", "1/((3-x)*ln(3-x)^2)", Exists, 0});
  EXPECT_EQ(down.limit_place, LowerEnd);
  EXPECT_EQ(down.value, -up.value);
  EXPECT_EQ(down.error_estimate, up.error_estimate);
}

// Where the integrand grows like a power of the distance to such a limit, down to the doubles
// next to it, pieces approaching it give the integral to the tolerance in the normal colour.
TEST(RobustIntegration, PiecesApproachingASingularLimitGiveTheIntegral) {
  struct Case {
    const char *lower, *upper, *integrand;
    double integral;
  };
  const Case cases[] = {
      {"0", "3", "1/sqrt(3-x)",          3.4641016151377546},
      {"3", "0", "1/sqrt(3-x)",          -3.4641016151377546},
      {"1", "4", "1/sqrt((x-1)*(4-x))",  3.1415926535897932},
      {"0", "3", "(3-x)^-0.6",           3.8796139347883991},
      {"1", "2", "ln(2-x)/(2-x)^0.3",    -2.0408163265306122},
  };
  for (const Case& c : cases) {
    const RobustOutcome o = Integrate({"", c.lower, c.upper, c.integrand, Exists, c.integral});
    EXPECT_GE(o.error_estimate, 0) << c.integrand;
    EXPECT_LE(std::fabs(o.value - c.integral), std::max(1e-12 * std::fabs(c.integral), 1.5e-14)) << c.integrand;
  }
}

// An interior fault cuts the interval there; a jump is found and cut next to; the cuts come out
// in increasing order, within the interval.
TEST(RobustIntegration, TheCutsLieWhereTheIntegrandFaultsOrJumps) {
  const RobustOutcome fault = Integrate({"", "0", "1", "ln(abs(x-0.5))", Exists, 0});
  ASSERT_GE(fault.split_count, 1);
  EXPECT_TRUE(std::count(fault.splits, fault.splits + fault.split_count, 0.5)) << fault.splits[0];
  const RobustOutcome jump = Integrate({"", "0", "2", "sgn(x-0.7)", Exists, 0});
  ASSERT_GE(jump.split_count, 1);
  EXPECT_TRUE(std::is_sorted(jump.splits, jump.splits + jump.split_count));
  EXPECT_GT(jump.splits[0], 0);
  EXPECT_LT(jump.splits[jump.split_count - 1], 2);
  double nearest = 2;
  for (int i = 0; i < jump.split_count; ++i) nearest = std::min(nearest, std::fabs(jump.splits[i] - 0.7));
  EXPECT_LT(nearest, 1e-12);
}


// Every row of the table is right or honest, and shows the colour it states (and, when red, its
// limitation): a converged result turned red, or a red one turned normal, fails here.
TEST(RobustIntegration, EveryHardCaseIsRightOrHonestInItsColour) {
  for (const IntegralCase& c : robust_cases) {
    const RobustOutcome o = Integrate(c);
    ExpectRightOrHonest(c, o);
    ExpectColour(c, o);
  }
}

// Families of integrals with closed forms, their parameters drawn at random: kinks and steps on
// the whole line and the half line, narrow peaks anywhere on the half line, singular points and
// jumps anywhere in [0, 1], powers at 0. The same promise as the table's for every one.
TEST(RobustIntegration, RandomIntegralsOfFamiliesWithClosedFormsAreRightOrHonest) {
  struct Family {
    const char *lower, *upper, *formula;  // the formula with %.17g for b and c
    long double (*value)(long double b, long double c);
    double b_low, b_high, c_low, c_high;
  };
  static const Family families[] = {
      {"-inf", "inf", "exp(-%.17g*abs(x-%.17g))", [](long double b, long double) { return 2 / b; }, 0.01, 5, -20, 20},
      {"0", "inf", "exp(-%.17g*x)*(sgn(x-%.17g)+1)/2",
       [](long double b, long double c) { return std::exp(-b * c) / b; }, 0.1, 3, 0, 5},
      {"0", "inf", "exp(-%.17g*(x-%.17g)^2)",
       [](long double b, long double c) { return std::sqrt(Pi / b) * (1 + std::erf(c * std::sqrt(b))) / 2; }, 0.5, 4,
       0, 300},
      {"0", "1", "1/sqrt(abs(x-%.17g))+0*%.17g",
       [](long double b, long double) { return 2 * (std::sqrt(b) + std::sqrt(1 - b)); }, 0.05, 0.95, 0, 1},
      {"0", "1", "sgn(x-%.17g)+0*%.17g", [](long double b, long double) { return 1 - 2 * b; }, 0.01, 0.99, 0, 1},
      {"0", "1", "x^%.17g+0*%.17g", [](long double b, long double) { return 1 / (b + 1); }, -0.9, 3, 0, 1},
  };
  std::srand(20261225);
  auto uniform = [](double low, double high) { return low + (high - low) * (std::rand() / (RAND_MAX + 1.0)); };
  for (int round = 0; round < 60; ++round) {
    for (const Family& family : families) {
      const double b = uniform(family.b_low, family.b_high), c = uniform(family.c_low, family.c_high);
      char formula[160];
      std::snprintf(formula, sizeof formula, family.formula, b, c);
      const IntegralCase integral{"random", family.lower, family.upper, formula, Exists,
                                  static_cast<double>(family.value(b, c))};
      ExpectRightOrHonest(integral, Integrate(integral));
    }
  }
}

}  // namespace
