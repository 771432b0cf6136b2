#include "tests/mathlib/call_harness.h"
#include "tests/mathlib/x87_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double Pi = 3.141592653589793;

// Distance in units in the last place between two finite doubles.
std::int64_t UlpDistance(double a, double b) {
  auto ordered = [](double v) {
    std::int64_t bits = static_cast<std::int64_t>(BitsOf(v));
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  return std::llabs(ordered(a) - ordered(b));
}

struct ValueCase {
  int number;
  double first, second;
  double expected;  // correctly rounded, from mpmath where not exact
  int ulps;         // 0 where the result is exact
};

// Results of the catalogue, stored as compiled code stores them.
const ValueCase value_cases[] = {
    {0, 0.5, 0, 0.479425538604203, 1},
    {1, 0.5, 0, 0.8775825618903728, 1},
    {2, 2, 0, 1.4142135623730951, 0},
    {3, -3.25, 0, 3.25, 0},
    {4, 2.5, 0, -2.5, 0},
    {5, 2.5, 0, 2, 0},
    {5, 3.5, 0, 4, 0},
    {5, -2.5, 0, -2, 0},
    {5, -2.7, 0, -3, 0},
    {6, 0, 0, 1, 0},
    {6, 1, 0, 2.718281828459045, 1},
    {6, -2.5, 0, 0.0820849986238988, 1},
    {6, 700, 0, 1.0142320547350045e+304, 1},
    {7, 10, 0, 3.321928094887362, 1},
    {7, 1024, 0, 10, 0},
    {8, 2, 0, 0.3010299956639812, 1},
    {9, 10, 0, 2.302585092994046, 1},
    {10, 2, 0, 1, 0},
    {10, -3, 0, -1, 0},
    {10, 1e-300, 0, 1, 0},
    {11, 1, 0, 1.5574077246549023, 1},
    {12, 1, 0, 0.6420926159343308, 1},
    {13, 1, 0, 1.8508157176809257, 1},
    {14, 1, 0, 1.1883951057781212, 1},
    {15, 45, 0, 0.7853981633974483, 1},
    {15, 180, 0, Pi, 0},
    {16, Pi, 0, 179.99999999999997, 0},
    {17, 0.5, 0, 0.5235987755982989, 1},
    {17, 1, 0, Pi / 2, 0},
    {18, 0.5, 0, 1.0471975511965979, 1},
    {18, -1, 0, Pi, 0},
    {19, 2, 0, 1.1071487177940904, 1},
    {20, 2, 0, 0.5235987755982989, 1},
    {20, -2, 0, 0.5235987755982989, 1},
    {21, 2, 0, 1.0471975511965979, 1},
    {21, -2, 0, 1.0471975511965979, 1},
    {22, 0, 0, Pi / 2, 0},
    {22, -1, 0, 2.356194490192345, 1},
    {22, 2, 0, 0.4636476090008061, 1},
    {23, 1.5, 0, 2.1292794550948173, 1},
    {24, 1.5, 0, 2.352409615243247, 1},
    {25, 0.5, 0, 0.46211715726000974, 1},
    {25, 709, 0, 1, 0},
    {26, 1.5, 0, 0.4696424405952246, 1},
    {27, 1.5, 0, 0.4250960349422805, 1},
    {28, 0.5, 0, 2.163953413738653, 1},
    {29, 2, 0, 1.4436354751788103, 1},
    {29, -0.75, 0, -0.6931471805599453, 1},
    {30, 2, 0, 1.3169578969248168, 1},
    {31, 0.5, 0, 0.5493061443340549, 1},
    {31, -0.25, 0, -0.25541281188299536, 1},
    {32, 2, 3, 9, 0},
    {32, 1.5, 2.5, 3.952847075210474, 1},
    {33, 2, 10, 1024, 0},
    {33, -2, 3, -8, 0},
    {33, -2, 2, 4, 0},
    {33, -1.5, -3, -0.2962962962962963, 1},
    {33, 2.5, 1.5, 3.952847075210474, 1},
    {33, 0, 0, 1, 0},
    {33, -0.0, 0, 1, 0},
    {33, 0, 5, 0, 0},
    {33, 0, -1, 0, 0},
    {34, 3.7, 0, 15.431411600047436, 8},  // the Lanczos approximation's 1e-15
    {35, 1, 0, Pi / 2, 0},
    {35, 0, -1, Pi, 0},
    {35, -1, 0, -Pi / 2, 0},
    {35, 1, 1, Pi / 4, 0},
    {35, 2, 3, 0.5880026035475675, 1},
    {36, 3, 4, 5, 0},
    {36, 1, 2, 2.23606797749979, 1},
};

TEST(Handlers, EveryRoutineGivesItsValueAndKeepsTheCallingConvention) {
  bool covered[BuiltinFunctionCount] = {};
  for (const ValueCase& c : value_cases) {
    SCOPED_TRACE(testing::Message() << FunctionTable[c.number] << "(" << c.first << ", " << c.second << ")");
    covered[c.number] = true;
    RoutineCall alone = HandlerCall(c.number, c.first, c.second);
    ASSERT_EQ(RunCall(alone), NoFpuFault);
    ExpectConventionKept(alone);
    double stored = Stored(alone.result);
    EXPECT_LE(UlpDistance(stored, c.expected), c.ulps) << stored << " for " << c.expected;

    // As many values below the operands as the routine's reserve leaves room for.
    RoutineCall crowded = HandlerCall(c.number, c.first, c.second);
    AddPendingValues(crowded, 8 - crowded.operand_count - std::max(FpuReserveTable[c.number], 0));
    ASSERT_EQ(RunCall(crowded), NoFpuFault) << "the routine needs more than its reserve";
    ExpectConventionKept(crowded);
    EXPECT_TRUE(SameBits(crowded.result, alone.result));
  }
  for (int number = 0; number < BuiltinFunctionCount; ++number)
    EXPECT_TRUE(covered[number]) << FunctionTable[number] << " has no case";
}

TEST(Handlers, CompileTimeEntriesGiveTheRunTimeResults) {
  for (const ValueCase& c : value_cases) {
    SCOPED_TRACE(testing::Message() << FunctionTable[c.number] << "(" << c.first << ", " << c.second << ")");
    RoutineCall run = HandlerCall(c.number, c.first, c.second);
    ASSERT_EQ(RunCall(run), NoFpuFault);
    // The compiler passes p = second argument and q = first argument.
    long double folded = run.operand_count == 1 ? EvalHandler1(c.number, c.first)
                                                : EvalHandler2(c.number, c.second, c.first);
    EXPECT_TRUE(SameBits(folded, run.result));
    EXPECT_EQ(FpuStackDepth(), 0);
  }
}

// The power-of-two step splits t at floor(t) (rounding toward minus infinity), which fixes the
// last bits of exp and pow.
TEST(Handlers, ExpAndPowFollowThePowerOfTwoStepToTheBit) {
  for (double x = -40.0; x < 40.0; x += 0.3125 + 1.0 / 64) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(SameBits(EvalHandler1(6, x), PowerOfTwo(x * Log2E())));
    EXPECT_TRUE(SameBits(EvalHandler2(33, x, 1.75), PowerOfTwo(Fyl2x(x, 1.75))));
    if (x < 0) {
      EXPECT_TRUE(SameBits(EvalHandler2(33, 3, x), -PowerOfTwo(Fyl2x(3, -x))));
    }
  }
}

TEST(Handlers, SgnOfEitherZeroIsPositiveZero) {
  for (double zero : {0.0, -0.0}) {
    RoutineCall call = HandlerCall(10, zero);
    ASSERT_EQ(RunCall(call), NoFpuFault);
    EXPECT_EQ(BitsOf(Stored(call.result)), 0u) << "sgn(" << zero << ")";
  }
}

TEST(Handlers, NegativeBaseWithFractionalExponentGivesQuietNaNWithoutFault) {
  struct {
    int number;
    double first, second;
  } cases[] = {{33, -8, 1.0 / 3}, {32, 1.0 / 3, -8}, {33, -2, 0.5}, {33, -1, -2.5}};
  for (const auto& c : cases) {
    RoutineCall call = HandlerCall(c.number, c.first, c.second);
    AddPendingValues(call, 6);
    ASSERT_EQ(RunCall(call), NoFpuFault) << FunctionTable[c.number] << "(" << c.first << ", " << c.second << ")";
    ExpectConventionKept(call);
    EXPECT_EQ(BitsOf(Stored(call.result)), 0x7FFC000000000000u);
  }
}

// fsin, fcos and fptan cannot reduce such operands. The routines of sin and cos leave them as the
// inline fsin and fcos do, so that folded and compiled calls agree; tan, cot, sec and csc give the
// quiet NaN.
TEST(Handlers, TrigonometryBeyondTwoToThe63KeepsTheOperandForSinAndCosAndGivesQuietNaNOtherwise) {
  const int trigonometric[] = {0, 1, 11, 12, 13, 14};
  for (int number : trigonometric) {
    for (double huge : {9223372036854775808.0, -9223372036854775808.0, 1e19, -1e19, 1e300}) {
      SCOPED_TRACE(testing::Message() << FunctionTable[number] << "(" << huge << ")");
      RoutineCall call = HandlerCall(number, huge);
      AddPendingValues(call, 8 - 1 - FpuReserveTable[number]);
      ASSERT_EQ(RunCall(call), NoFpuFault);
      ExpectConventionKept(call);
      if (number < InlineFunctionCount)
        EXPECT_TRUE(SameBits(call.result, huge));
      else
        EXPECT_EQ(BitsOf(Stored(call.result)), 0x7FFC000000000000u);
    }
  }
}

struct ArgumentRow {
  double x;
  std::uint64_t expected;  // correctly rounded
};

struct FunctionRow {
  int number;
  double x;
  std::uint64_t expected;  // correctly rounded
};

#include "tests/mathlib/reference_values.inc"

// The catalogue's sequence for x >= 0, step by step: ln 2 * log2(x + sqrt(x^2 + 1)).
long double AsinhOfNonNegative(long double x) { return Fyl2x(Ln2(), x + std::sqrt(x * x + 1.0L)); }

// For x >= 0 the routine keeps the catalogue's sequence to the bit, and a negative x takes it
// mirrored: x + sqrt(x^2 + 1) would cancel there (asinh(-1e10) divided by zero). The sum is
// rounded to 64 bits before the logarithm, which costs up to 2^-64 absolute near zero.
TEST(Handlers, AsinhIsOddAndCloseToTheCorrectlyRoundedValueForEitherSign) {
  for (const ArgumentRow& row : asinh_rows) {
    for (double x : {row.x, -row.x}) {
      SCOPED_TRACE(testing::Message() << "asinh(" << x << ")");
      RoutineCall call = HandlerCall(29, x);
      AddPendingValues(call, 8 - 1 - FpuReserveTable[29]);
      ASSERT_EQ(RunCall(call), NoFpuFault);
      ExpectConventionKept(call);
      EXPECT_TRUE(SameBits(call.result, x > 0 ? AsinhOfNonNegative(x) : -AsinhOfNonNegative(-x)));
      double expected = std::copysign(FromBits(row.expected), x);
      double stored = Stored(call.result);
      EXPECT_TRUE(UlpDistance(stored, expected) <= 2 || std::fabs(stored - expected) <= 0x1p-63)
          << stored << " for " << expected;
    }
  }
}

// Near zero E - 1/E and the quotient of atanh lie so near 0 and 1 that the catalogue's sequences
// would lose the digits of x (csch and coth divided by zero from about 1e-19 down); the routines
// take forms without that cancellation there.
TEST(Handlers, OddHyperbolicFunctionsAndAtanhKeepTheirDigitsNearZero) {
  for (const FunctionRow& row : small_argument_rows) {
    for (double x : {row.x, -row.x}) {
      SCOPED_TRACE(testing::Message() << FunctionTable[row.number] << "(" << x << ")");
      RoutineCall call = HandlerCall(row.number, x);
      AddPendingValues(call, 8 - 1 - FpuReserveTable[row.number]);
      ASSERT_EQ(RunCall(call), NoFpuFault);
      ExpectConventionKept(call);
      double expected = std::copysign(FromBits(row.expected), x);
      double stored = Stored(call.result);
      EXPECT_LE(UlpDistance(stored, expected), 2) << stored << " for " << expected;
    }
  }
}

// fxam takes the sign of either zero and of a NaN without a fault.
TEST(Handlers, AsinhKeepsTheSignOfZeroAndPassesANaN) {
  for (double x : {0.0, -0.0, double(NAN), -double(NAN)}) {
    RoutineCall call = HandlerCall(29, x);
    ASSERT_EQ(RunCall(call), NoFpuFault) << x;
    ExpectConventionKept(call);
    double stored = Stored(call.result);
    if (std::isnan(x))
      EXPECT_TRUE(std::isnan(stored));
    else
      EXPECT_EQ(BitsOf(stored), BitsOf(x));
  }
}

struct FaultCase {
  int number;
  double first, second;
  FpuFault fault;
};

const FaultCase fault_cases[] = {
    {0, INFINITY, 0, FpuInvalidOperation},    // sin
    {11, -INFINITY, 0, FpuInvalidOperation},  // tan
    {2, -1, 0, FpuInvalidOperation},          // sqrt
    {7, 0, 0, FpuZeroDivide},                 // log2
    {8, 0, 0, FpuZeroDivide},                 // log10
    {9, 0, 0, FpuZeroDivide},                 // ln
    {9, -1, 0, FpuInvalidOperation},
    {10, NAN, 0, FpuInvalidOperation},        // sgn
    {12, 0, 0, FpuZeroDivide},                // cot
    {14, 0, 0, FpuZeroDivide},                // csc
    {17, 2, 0, FpuInvalidOperation},          // asin
    {18, -1.5, 0, FpuInvalidOperation},       // acos
    {20, 0.5, 0, FpuInvalidOperation},        // acsc
    {21, -0.5, 0, FpuInvalidOperation},       // asec
    {30, 0.5, 0, FpuInvalidOperation},        // acosh
    {31, 1, 0, FpuZeroDivide},                // atanh
    {31, 2, 0, FpuInvalidOperation},
    {6, 12000, 0, FpuOverflow},               // exp beyond the 80-bit range
    {23, 12000, 0, FpuOverflow},              // sinh
    {25, 710, 0, FpuOverflow},                // tanh: the 64-bit store of e^x
    {28, 710, 0, FpuOverflow},                // coth
    {33, 2, 20000, FpuOverflow},              // pow
    {33, NAN, 2, FpuInvalidOperation},
    {33, 0, NAN, FpuInvalidOperation},
    {33, -2, 40000, FpuInvalidOperation},     // exponent beyond 16 bits
    {32, 40000, -2, FpuInvalidOperation},     // powr
    {34, -1, 0, FpuZeroDivide},               // fact
    {34, 2000, 0, FpuOverflow},
};

TEST(Handlers, FaultsArriveAsTheirKindAndLeaveTheFpuReady) {
  for (const FaultCase& c : fault_cases) {
    SCOPED_TRACE(testing::Message() << FunctionTable[c.number] << "(" << c.first << ", " << c.second << ")");
    RoutineCall call = HandlerCall(c.number, c.first, c.second);
    AddPendingValues(call, 3);
    EXPECT_EQ(RunCall(call), c.fault);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(FpuStackDepth(), 0);
    RoutineCall next = HandlerCall(6, 1);
    ASSERT_EQ(RunCall(next), NoFpuFault);
    EXPECT_EQ(Stored(next.result), 2.718281828459045);
  }
}

// exp, pow, powr and fact switch the rounding mode for a moment.
TEST(Handlers, RoundingToEvenHoldsAfterTheRoutinesThatSwitchIt) {
  RoutineCall calls[] = {HandlerCall(6, 1.3), HandlerCall(33, 2.5, 1.5), HandlerCall(33, -2, 3),
                         HandlerCall(32, 0.5, 7), HandlerCall(34, 3.7), HandlerCall(23, 1)};
  for (RoutineCall& call : calls) {
    SCOPED_TRACE(FunctionTable[call.number]);
    ASSERT_EQ(RunCall(call), NoFpuFault);
    RoutineCall rounding = HandlerCall(5, 2.5);
    ASSERT_EQ(RunCall(rounding), NoFpuFault);
    EXPECT_EQ(Stored(rounding.result), 2.0);
  }
}

}  // namespace
