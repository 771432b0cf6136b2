/*
 * Checks the factorial, gamma, log-gamma and lorz routines in two ways: bit for bit against
 * models, and by value against known results. The models repeat the routines' steps with the x87
 * primitives, rounding to 64 bits exactly where a routine stores a value, so a reordered step or a
 * moved store can fail the bit comparison even when the result is still accurate. Later tests run
 * the routines through call records that report FPU faults, and check that the control word and
 * register stack survive.
 */
#include "tests/mathlib/call_harness.h"
#include "tests/mathlib/x87_model.h"

#include <cmath>

namespace {

constexpr double SqrtPi = 1.772453850905516;

// The order is that of the divisors in LanczosModel: entry k is divided by a + 7 - k, and the last
// entry is the constant term.
const std::uint64_t lanczos_bits[9] = {
    0xBEBCB2B4F2706819, 0x3FB63AEA05A79427, 0xC02F59EC2FF887D3, 0x407835EA4801D908, 0xC0A6A8436AAB0544,
    0x40C0F3C4465571D4, 0xC0C5874D306B52A2, 0x40B3578730077E0A, 0x40040D931FF625C7};
// Entry 0 starts the series, entries 1 to 6 are divided by x + 1 to x + 6, and entry 7 scales the
// finished sum.
const std::uint64_t log_gamma_bits[8] = {
    0x3FF00000000D0EC7, 0x40530B869F76170A, 0xC055A0572B13F1DF, 0x4038039BF13B4CC5,
    0xBFF3B5348DCDCC8C, 0x3F53CD7319EC12D8, 0xBED6A1181C0E9887, 0x40040D931FF62706};

long double Coefficient(std::uint64_t bits) { return FromBits(bits); }

// Gamma(z) by the Lanczos approximation, step for step in the order the routines keep.
long double LanczosModel(long double z) {
  // The sign bit is tested instead of z < 0, so -0.0 takes the reflected path too.
  bool negative = std::signbit(z);
  long double a = std::fabs(z);
  double w[8];
  w[7] = Stored(a);
  // Only the stored copies are rounded; a keeps its 80 bits between additions. For a = 0.5, w[7]
  // is 0.5, w[6] is 1.5 and w[0] is 7.5.
  for (int k = 6; k >= 0; --k) w[k] = Stored(a += 1.0);
  long double sum = Coefficient(lanczos_bits[8]);
  for (int k = 7; k >= 0; --k) sum += Coefficient(lanczos_bits[k]) / w[k];
  double sum64 = Stored(sum), a64 = w[7];
  long double t = a64 + 7.5L;
  double t64 = Stored(t);
  // This is t^(a - 0.5) * e^-t * sum as a single power of two. Fyl2x with Ln2 yields ln t, and
  // Log2E turns the natural exponent into a binary one. The logarithm takes t at 80 bits while the
  // subtraction takes the stored t64; swapping them can change the last bits.
  long double g = PowerOfTwo(((a64 - 0.5L) * Fyl2x(Ln2(), t) - t64) * Log2E()) * sum64;
  if (!negative) return g;
  // Reflection: Gamma(-a) = -pi / (a * Gamma(a) * sin(pi * a)). For z = -0.5, g is sqrt(pi) and
  // the sine is 1, which gives -2 * sqrt(pi).
  return PiConstant() / (-(g * a64) * Sin(PiConstant() * a64));
}

// ln Gamma(x) by the six-term series, all intermediates at 80 bits as in three registers.
long double LnGammaModel(double x) {
  long double t = x + 5.5L;
  double shifted = Stored(t);
  // The part subtracted at the end, rounded to 64 bits here. For x = 1 it is 6.5 - 1.5 * ln 6.5,
  // about 3.69.
  double a = Stored(shifted - (0.5L + x) * Fyl2x(Ln2(), t));
  long double series = Coefficient(log_gamma_bits[0]), y = x;
  for (int j = 1; j <= 6; ++j) series += Coefficient(log_gamma_bits[j]) / (y += 1.0);
  return Fyl2x(Ln2(), series * Coefficient(log_gamma_bits[7]) / x) - a;
}

long double FactOf(double x) {
  RoutineCall call = HandlerCall(FactFunction, x);
  EXPECT_EQ(RunCall(call), NoFpuFault) << "fact(" << x << ")";
  ExpectConventionKept(call);
  return call.result;
}

// -0.5 and -0.1 reflect in gamma but not in fact, where x + 1 is positive; 170 is the last whole
// number whose factorial fits a double.
const double lanczos_arguments[] = {0.5, 1, 2.25, 3.7, 0.1, 10.3, 57.5, 169.9, 170, -0.5, -1.5, -2.5, -7.3, -0.1};

TEST(Factorial, FactGammaAndConstFactorialFollowTheLanczosStepsToTheBit) {
  for (double x : lanczos_arguments) {
    SCOPED_TRACE(x);
    long double model_fact = LanczosModel(x + 1.0L);  // x + 1 at 80 bits
    EXPECT_TRUE(SameBits(FactOf(x), model_fact));
    EXPECT_TRUE(SameBits(ConstFactorial(x), model_fact));
    EXPECT_TRUE(SameBits(Gamma(x), LanczosModel(x)));
  }
}

struct SpecialCase {
  const char* name;
  long double (*function)(double);
  double x;
  double expected;
  double relative_error;
};

long double Fact(double x) { return FactOf(x); }

// A relative error of 0 demands equality after rounding to 64 bits. The lorz rows fit 1 / (1 + x *
// x); at 1e308 the quotient is far below the smallest double and stores as 0.
const SpecialCase special_cases[] = {
    {"fact", Fact, 0, 1, 1e-15},
    {"fact", Fact, 1, 1, 1e-15},
    {"fact", Fact, 5, 120, 1e-15},
    {"fact", Fact, 0.5, SqrtPi / 2, 1e-15},
    {"fact", Fact, -0.5, SqrtPi, 1e-15},
    {"fact", Fact, -1.5, -2 * SqrtPi, 1e-15},
    {"fact", Fact, 3.7, 15.431411600047436, 1e-15},
    {"fact", Fact, 170, 7.257415615307999e+306, 5e-14},
    {"gamma", Gamma, 0.5, SqrtPi, 1e-15},
    {"gamma", Gamma, -0.5, -2 * SqrtPi, 1e-15},
    {"gamma", Gamma, 6, 120, 1e-15},
    {"gamma", Gamma, 10.3, 716430.6890623764, 1e-15},
    {"gamma", Gamma, -2.5, -0.9453087204829419, 1e-15},
    {"gamma", Gamma, 171.5, 9.4833675668248e+307, 5e-14},
    {"lorz", Lorz, 0, 1, 0},
    {"lorz", Lorz, 1, 0.5, 0},
    {"lorz", Lorz, -3, 0.1, 0},
    {"lorz", Lorz, 1e308, 0, 0},
};

TEST(SpecialFunctions, ValuesToTheApproximationsAccuracy) {
  for (const SpecialCase& c : special_cases) {
    double value = Stored(c.function(c.x));
    EXPECT_LE(std::fabs(value - c.expected), c.relative_error * std::fabs(c.expected))
        << c.name << "(" << c.x << ") = " << value << ", not " << c.expected;
  }
  EXPECT_EQ(FpuStackDepth(), 0);
}

TEST(SpecialFunctions, Fact170LiesBelowTheTrueFactorial) {
  double value = Stored(FactOf(170));
  EXPECT_LT(value, 7.257415615307999e+306);
  EXPECT_GT(value, 7.257415615307999e+306 * (1 - 5e-14));
}

TEST(SpecialFunctions, LnGammaFollowsTheThreeRegisterOrderToTheBit) {
  // Gamma is positive at both -1.5 and -3.3; where it is negative, the final logarithm would be an
  // invalid operation.
  for (double x : {1.0, 2.0, 10.0, 0.3, 30.5, 1e-20, 3.7, 170.0, 1e6, -1.5, -3.3})
    EXPECT_TRUE(SameBits(LnGamma(x), LnGammaModel(x))) << "lngamma(" << x << ")";
}

TEST(SpecialFunctions, LnGammaMissesZeroAtOneAndTwoByTheSeriesError) {
  EXPECT_NEAR(Stored(LnGamma(1)), 5.18e-12, 0.01e-12);
  EXPECT_NEAR(Stored(LnGamma(2)), 6.65e-12, 0.01e-12);
  // ln Gamma(10) is ln 362880, so the difference is the series error alone.
  EXPECT_NEAR(Stored(LnGamma(10)) - 12.801827480081469, 8.9e-12, 0.1e-12);
  EXPECT_NEAR(Stored(LnGamma(30.5)), 72.9534711841694, 1e-10);
  EXPECT_NEAR(Stored(LnGamma(0.3)), 1.0957979948180756, 1e-10);
}

// Results beyond the 64-bit range are finite at 80 bits; compiled code's store overflows.
TEST(SpecialFunctions, FactorialAndGammaBeyondTheDoubleRangeOverflowWhenStored) {
  // 171! is about 1.24e309, above the largest double of about 1.8e308, yet even 1000! is well
  // within the 80-bit range.
  struct {
    const char* name;
    long double result;
  } cases[] = {{"fact(171)", FactOf(171)}, {"gamma(172)", Gamma(172)}, {"fact(1000)", FactOf(1000)}};
  for (auto& c : cases) {
    EXPECT_TRUE(std::isfinite(c.result)) << c.name;
    EXPECT_EQ(RunGuarded([](void* v) { Stored(*static_cast<long double*>(v)); }, &c.result), FpuOverflow)
        << c.name;
  }
}

// The 80-bit pi is not exactly pi, so the sine in the reflection comes out tiny instead of zero
// and the division does not fault.
TEST(SpecialFunctions, GammaOfANegativeIntegerIsLargeAndFinite) {
  for (double x : {-1.0, -2.0, -10.0}) {
    RoutineCall call = ExtendedCall(Gamma, x);
    ASSERT_EQ(RunCall(call), NoFpuFault) << x;
    EXPECT_GT(std::fabs(Stored(call.result)), 1e10) << x;
  }
}

struct ExtendedFault {
  const char* name;
  ExtendedRoutine routine;
  double x;
  FpuFault fault;
};

// For lngamma, -5 gives t = 0.5, so the logarithm passes and the fifth divisor is zero; -5.5 gives
// t = 0, and the logarithm of zero is itself a zero divide. An x of 0 gets as far as the last
// division.
const ExtendedFault extended_faults[] = {
    {"gamma", Gamma, 0, FpuZeroDivide},
    {"gamma", Gamma, -0.0, FpuZeroDivide},
    {"gamma", Gamma, 2000, FpuOverflow},
    {"lngamma", LnGamma, 0, FpuZeroDivide},
    {"lngamma", LnGamma, -1, FpuZeroDivide},
    {"lngamma", LnGamma, -5, FpuZeroDivide},
    {"lngamma", LnGamma, -6, FpuInvalidOperation},  // ln(x + 5.5) comes before the series
    {"lngamma", LnGamma, -5.5, FpuZeroDivide},
    {"lngamma", LnGamma, -7.2, FpuInvalidOperation},
};

TEST(SpecialFunctions, FaultsArriveAsTheirKindAndLeaveTheFpuReady) {
  for (const ExtendedFault& c : extended_faults) {
    RoutineCall call = ExtendedCall(c.routine, c.x);
    // The depth of 0 expected below shows that a fault discards the pending values as well.
    AddPendingValues(call, 2);
    EXPECT_EQ(RunCall(call), c.fault) << c.name << "(" << c.x << ")";
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(FpuStackDepth(), 0);
    EXPECT_EQ(Stored(Gamma(6)), Stored(LanczosModel(6)));
  }
}

// lorz uses one register, gamma and lngamma two, the result included: with 7 or 6 values
// pending they must neither overflow the x87 stack nor touch those values.
TEST(SpecialFunctions, ExtendedFunctionsKeepPendingValuesWithinTheirRegisters) {
  struct {
    const char* name;
    ExtendedRoutine routine;
    int registers;
  } cases[] = {{"gamma", Gamma, 2}, {"lngamma", LnGamma, 2}, {"lorz", Lorz, 1}};
  for (auto& c : cases) {
    for (double x : {0.3, 4.5, -1.5}) {
      SCOPED_TRACE(testing::Message() << c.name << "(" << x << ")");
      RoutineCall call = ExtendedCall(c.routine, x);
      // Fills the eight x87 registers exactly: gamma gets 6 pending values, so using a third
      // register would overflow the stack.
      AddPendingValues(call, 8 - c.registers);
      ASSERT_EQ(RunCall(call), NoFpuFault);
      ExpectConventionKept(call);
      EXPECT_TRUE(SameBits(call.result, c.routine(x)));
    }
  }
}

}  // namespace
