// The rooms of the checking driver on plain C++ integrands: the integrand's context, guarded
// sampling, a run that outgrows its store, and integrations that share nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace {

using robust::FiniteRule;
using robust::RunRule;

IntegrationState first_state, second_state;

// Whether two outcomes agree in every field the caller reads, to the bit.
bool SameOutcome(const RobustOutcome& p, const RobustOutcome& q) {
  return std::memcmp(&p.value, &q.value, sizeof p.value) == 0 &&
         std::memcmp(&p.error_estimate, &q.error_estimate, sizeof p.error_estimate) == 0 &&
         p.evaluations == q.evaluations && p.fault == q.fault && p.limitation == q.limitation &&
         p.split_count == q.split_count && std::equal(p.splits, p.splits + p.split_count, q.splits);
}

// The context reaches the integrand unchanged, and a lambda integrates to the bit what the plain
// function of the same formula does.
TEST(DriverRooms, AnIntegrandCarriesItsContextThroughTheRules) {
  int calls = 0;
  auto square = [&calls](double x) -> long double {
    ++calls;
    return static_cast<long double>(x) * x;
  };
  double lambda_estimate, plain_estimate;
  const double with_lambda = IntegrateFinite(IntegrandOf(square), 0, 1, 1e-14, &lambda_estimate);
  long double (*const plain_square)(double) = [](double x) -> long double { return static_cast<long double>(x) * x; };
  const double plain = IntegrateFinite(plain_square, 0, 1, 1e-14, &plain_estimate);
  EXPECT_EQ(with_lambda, plain);
  EXPECT_EQ(lambda_estimate, plain_estimate);
  EXPECT_EQ(calls, 53);  // the finite rule's designed count for x^2 on [0, 1]
}

// A fault where the finite rule runs unguarded ends that run; it is made again with every call
// guarded, the fault kept as a sample at its abscissa, and every later run of the integration
// guards every call.
TEST(DriverRooms, AFaultInAnUnguardedRunIsKeptWhenTheRunIsMadeAgain) {
  auto faulting_at_half = [](double x) -> long double {
    if (x == 0.5) {
      volatile long double zero = 0;
      return 1 / zero;  // traps: division by zero is unmasked
    }
    return x;
  };
  IntegrationState& s = first_state;
  s.f = IntegrandOf(faulting_at_half);
  s.evaluations = 0;
  s.faulted = false;
  const robust::Run run = RunRule(&s, {FiniteRule, 0, 1, 0, false});
  EXPECT_EQ(run.aborted, NoFpuFault);
  EXPECT_TRUE(run.faulted);
  EXPECT_EQ(run.first_fault, FpuZeroDivide);
  ASSERT_EQ(run.interior_count, 1);
  EXPECT_EQ(run.interior[0], 0.5);
  EXPECT_TRUE(s.faulted);
  EXPECT_EQ(s.evaluations, s.store.count + 1);  // the unguarded run ended at its first call, the centre
}

// A run that makes more calls than its store keeps says so, and keeps the first fault of its
// calls, kept or not; the part it integrates is not taken as converged.
TEST(DriverRooms, ARunThatOutgrowsItsStoreSaysSoAndKeepsItsFault) {
  const int designed_limit = RefinementLimit;
  RefinementLimit = 1 << 12;  // levels beyond the designed eight
  long calls = 0;
  auto step_then_fault = [&calls](double x) -> long double {
    // A step the rule never resolves, and one fault after the store is full.
    if (++calls == robust::SampleCapacity + 1000) {
      volatile long double zero = 0;
      return 0 / zero;
    }
    return x < 1.0 / 3 ? 0 : 1;
  };
  IntegrationState& s = first_state;
  s.f = IntegrandOf(step_then_fault);
  s.evaluations = 0;
  s.faulted = true;  // every call guarded, so the fault is a sample's
  const robust::Run run = RunRule(&s, {FiniteRule, 0, 1, 0, false});
  robust::Part part{};
  part.to = 1;
  calls = 0;
  const FpuFault fault = robust::IntegratePart(&s, &part);
  RefinementLimit = designed_limit;
  EXPECT_TRUE(run.incomplete);
  EXPECT_EQ(run.first_fault, FpuInvalidOperation);
  EXPECT_EQ(fault, NoFpuFault);
  EXPECT_FALSE(part.converged);
  EXPECT_FALSE(part.clean);
  EXPECT_EQ(part.fault, FpuInvalidOperation);
}

// An integrand may itself integrate with a state of its own: the outer integration is the same,
// to the bit, as the one whose inner integral is a plain constant.
TEST(DriverRooms, TwoIntegrationsWithTwoStatesShareNothing) {
  auto inner_square = [](double y) -> long double { return static_cast<long double>(y) * y; };
  auto x_times_inner = [&](double x) -> long double {
    RobustOutcome inner;
    IntegrateRobustly(&second_state, IntegrandOf(inner_square), 0, 1, &inner);
    return x * static_cast<long double>(inner.value);
  };
  RobustOutcome nested;
  IntegrateRobustly(&first_state, IntegrandOf(x_times_inner), 0, 2, &nested);
  RobustOutcome alone;
  IntegrateRobustly(&second_state, IntegrandOf(inner_square), 0, 1, &alone);
  const double third = alone.value;
  auto x_times_constant = [third](double x) -> long double { return x * static_cast<long double>(third); };
  RobustOutcome flat;
  IntegrateRobustly(&first_state, IntegrandOf(x_times_constant), 0, 2, &flat);
  EXPECT_TRUE(SameOutcome(nested, flat)) << nested.value << " " << flat.value;
  EXPECT_NEAR(nested.value, 2.0 / 3, 1e-15);
}

// A step at a point that is no double is located to the two adjacent doubles on its two sides; a
// steep but continuous rise is no step.
TEST(DriverRooms, AJumpBetweenTwoSamplesIsLocatedToAdjacentDoubles) {
  const double step = 0.1;  // 0.1 is the double nearest 1/10, which the comparison below uses
  auto jump = [step](double x) -> long double { return x < step ? 1 : 3; };
  IntegrationState& s = first_state;
  s.f = IntegrandOf(jump);
  s.evaluations = 0;
  double low, high;
  ASSERT_TRUE(robust::LocateJump(&s, 0.0625, 0.25, &low, &high));
  EXPECT_EQ(high, step);
  EXPECT_EQ(low, std::nextafter(step, 0.0));
  EXPECT_LE(s.evaluations, 80);
  auto steep = [](double x) -> long double { return std::tanh(1e6L * (x - 0.1L)); };
  s.f = IntegrandOf(steep);
  EXPECT_FALSE(robust::LocateJump(&s, 0.0625, 0.25, &low, &high));
}

// A singular point that is no double is located to a double next to it, where |f| is largest.
TEST(DriverRooms, ASharpPeakIsLocatedToTheDoubleNextToItsTop) {
  auto singular = [](double x) -> long double { return 1 / std::sqrt(std::fabs(5 * static_cast<long double>(x) - 2)); };
  IntegrationState& s = first_state;
  s.f = IntegrandOf(singular);
  s.evaluations = 0;
  double peak;
  ASSERT_TRUE(robust::LocatePeak(&s, 0.3, 0.45, &peak));
  EXPECT_LE(std::fabs(peak - 0.4L), 0.4 - std::nextafter(0.4, 0.0));
  auto smooth = [](double x) -> long double { return 1 + x * x; };
  s.f = IntegrandOf(smooth);
  EXPECT_FALSE(robust::LocatePeak(&s, 0.3, 0.45, &peak));
}

}  // namespace
