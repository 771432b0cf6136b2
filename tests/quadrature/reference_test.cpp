// Every routine against the reference model of reference_values.py, to the last bit: the
// roundings of the arithmetic rule, the order of the operations and of the abscissas, and the
// loop tests all show in these bits, in the optimised build as in the debug build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "integrands.h"
#include "platform/trace.h"
#include "quadrature/quadrature.h"
#include "quadrature/set_up.h"
#include "tests/support/silenced_output.h"

namespace {

double FromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Hexadecimal notation tells every double apart, and a failure shows both values readably.
std::string Hex(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

std::string Hex(uint64_t bits) { return Hex(FromBits(bits)); }

const char* const step_set_up_names[] = {"lambda", "delta", "h0", "q", "r", "tau"};
const char* const fourier_set_up_names[] = {"lambda", "delta", "phi", "s", "beta", "alpha", "q", "r"};

struct StepSetUpRow {
  double eps, spacing_scale;
  uint64_t values[6];  // in the order of step_set_up_names
};

struct FourierSetUpRow {
  double eps, omega;
  int n;
  uint64_t values[8];  // in the order of fourier_set_up_names
};

template <size_t Count>
void ExpectBits(const double (&computed)[Count], const uint64_t (&expected)[Count],
                const char* const (&names)[Count]) {
  for (size_t k = 0; k < Count; ++k) EXPECT_EQ(Hex(computed[k]), Hex(expected[k])) << names[k];
}

enum Routine { Finite, SemiInfinite, Oscillatory };

struct IntegralRow {
  Routine routine;
  Integrand f;
  double a, b_or_omega;
  int calls;
  uint64_t abscissa_digest;
  uint64_t integral, estimate;
};

// FNV-1a over the bytes of the abscissas in the order they were asked for, as the model takes it.
uint64_t AbscissaDigest() {
  uint64_t digest = 0xcbf29ce484222325u;
  for (double x : abscissas) {
    unsigned char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof x);
    for (unsigned char byte : bytes) digest = (digest ^ byte) * 0x100000001b3u;
  }
  return digest;
}

#include "reference_values.inc"

TEST(QuadratureSetUp, MatchesTheReferenceModel) {
  for (const StepSetUpRow& row : step_set_ups) {
    SCOPED_TRACE(testing::Message() << "eps " << row.eps << ", spacing scale " << row.spacing_scale);
    const StepSetUp c = DoubleExponentialSetUp(row.eps, row.spacing_scale);
    ExpectBits({c.lambda, c.delta, c.h0, c.q, c.r, c.tau}, row.values, step_set_up_names);
  }
  for (const FourierSetUpRow& row : fourier_set_ups) {
    SCOPED_TRACE(testing::Message() << "eps " << row.eps << ", omega " << row.omega);
    const FourierSetUp c = OscillatorySetUp(row.eps, row.omega);
    EXPECT_EQ(c.n, row.n);
    ExpectBits({c.lambda, c.delta, c.phi, c.s, c.beta, c.alpha, c.q, c.r}, row.values,
               fourier_set_up_names);
  }
}

TEST(QuadratureSetUp, ShowsTheWorkedValuesForTheMainWindowsTolerance) {
  const StepSetUp c = DoubleExponentialSetUp(1e-14, 8.5);
  EXPECT_NEAR(c.lambda, 35.5388, 0.5e-4);
  EXPECT_NEAR(c.delta, 3.1623e-8, 0.5e-12);
  EXPECT_NEAR(c.h0, 0.239175, 0.5e-6);
  EXPECT_NEAR(c.q, 1.270201, 0.5e-6);
  EXPECT_NEAR(c.tau, 7.06e-13, 0.5e-15);
  EXPECT_EQ(OscillatorySetUp(1e-14, 1).n, 14);
  EXPECT_EQ(OscillatorySetUp(1e-6, 1).n, 6);
}

TEST(QuadratureIntegrals, MatchTheReferenceModelToTheLastBit) {
  for (const IntegralRow& row : integrals) {
    SCOPED_TRACE(testing::Message() << "routine " << row.routine << ", a " << row.a << ", b or omega "
                                    << row.b_or_omega << ", " << row.calls << " calls");
    Forget();
    double integral, estimate;
    switch (row.routine) {
      case Finite:
        integral = IntegrateFinite(row.f, row.a, row.b_or_omega, 1e-14, &estimate);
        break;
      case SemiInfinite: {
        SilencedStandardOutput silence;
        IntegrateSemiInfinite(row.f, row.a, 1e-14, &integral, &estimate);
        FlushTrace();
        break;
      }
      case Oscillatory:
        IntegrateOscillatory(row.f, row.a, row.b_or_omega, 1e-14, &integral, &estimate);
        break;
    }
    EXPECT_EQ(Calls(), row.calls);
    EXPECT_EQ(AbscissaDigest(), row.abscissa_digest);
    EXPECT_EQ(Hex(integral), Hex(row.integral));
    EXPECT_EQ(Hex(estimate), Hex(row.estimate));
  }
}

}  // namespace
