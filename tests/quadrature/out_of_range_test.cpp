// eps and omega outside their limits: a fault before the first integrand call, never a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "integrands.h"
#include "platform/fpu.h"
#include "quadrature/quadrature.h"

namespace {

// Drives one table of bad arguments through the three quadrature rules twice. For each row a test
// points current at it and clears the recorded abscissas before RunCurrentCase dereferences
// current and makes the call. The first pass runs under RunGuarded and compares the fault it
// returns; the second runs under Quietly and looks for NaN in the shared integral and estimate.
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

enum Routine { Finite, SemiInfinite, Oscillatory };

// omega matters only to Oscillatory rows; the other rules never receive it. fault is checked only
// in the guarded test.
struct OutOfRangeCase {
  const char* name;
  Routine routine;
  double eps, omega;
  FpuFault fault;
};

// The set-up takes lambda = 1 - ln(0.1·eps). At eps 27.2 that is 1 - ln(2.72), about -0.0006, so
// the row sits just past the point where lambda turns negative.
const OutOfRangeCase out_of_range_cases[] = {
    {"eps 0",                    Finite,       0,        1,        FpuZeroDivide},
    {"eps -1e-14",               Finite,       -1e-14,   1,        FpuInvalidOperation},
    {"eps 27.2: 0.1·eps above e", Finite,      27.2,     1,        FpuInvalidOperation},
    {"eps +inf",                 Finite,       Infinity, 1,        FpuInvalidOperation},
    {"eps NaN",                  Finite,       NaN,      1,        FpuInvalidOperation},
    {"eps 0",                    SemiInfinite, 0,        1,        FpuZeroDivide},
    {"eps -1e-14",               SemiInfinite, -1e-14,   1,        FpuInvalidOperation},
    {"eps 27.2: 0.1·eps above e", SemiInfinite, 27.2,    1,        FpuInvalidOperation},
    {"eps NaN",                  SemiInfinite, NaN,      1,        FpuInvalidOperation},
    {"eps 0",                    Oscillatory,  0,        1,        FpuZeroDivide},
    {"eps -1e-14",               Oscillatory,  -1e-14,   1,        FpuInvalidOperation},
    {"eps 27.2: 0.1·eps above e", Oscillatory, 27.2,     1,        FpuInvalidOperation},
    {"eps NaN",                  Oscillatory,  NaN,      1,        FpuInvalidOperation},
    {"omega 0",                  Oscillatory,  1e-14,    0,        FpuZeroDivide},
    {"omega -inf",               Oscillatory,  1e-14,    -Infinity, FpuInvalidOperation},
    {"omega NaN",                Oscillatory,  1e-14,    NaN,      FpuInvalidOperation},
};

const OutOfRangeCase* current = nullptr;
double integral, estimate;

void RunCurrentCase(void*) {
  switch (current->routine) {
    case Finite:
      integral = IntegrateFinite(Square, 0, 1, current->eps, &estimate);
      break;
    case SemiInfinite:
      IntegrateSemiInfinite(Lorentzian, 0, current->eps, &integral, &estimate);
      break;
    case Oscillatory:
      IntegrateOscillatory(Sinc, 0, current->omega, current->eps, &integral, &estimate);
      break;
  }
}

TEST(QuadratureLimits, OutOfRangeArgumentsFaultBeforeTheIntegrandIsCalled) {
  for (const OutOfRangeCase& c : out_of_range_cases) {
    // Names such as "eps 0" recur for each rule, so the routine number (0, 1 or 2) tells the rows
    // apart.
    SCOPED_TRACE(testing::Message() << c.name << ", routine " << c.routine);
    current = &c;
    Forget();
    EXPECT_EQ(RunGuarded(RunCurrentCase, nullptr), c.fault);
    EXPECT_EQ(Calls(), 0);
  }
}

TEST(QuadratureLimits, WithTheFaultMaskedTheResultsAreNaN) {
  for (const OutOfRangeCase& c : out_of_range_cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", routine " << c.routine);
    current = &c;
    Forget();
    // Cleared so that a NaN left by the previous row cannot satisfy the checks below.
    integral = estimate = 0;
    Quietly([] {
      RunCurrentCase(nullptr);
      return 0;
    });
    EXPECT_EQ(Calls(), 0);
    EXPECT_TRUE(std::isnan(integral));
    EXPECT_TRUE(std::isnan(estimate));
    // A control word left masked would hide faults from later tests.
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  }
}

}  // namespace
