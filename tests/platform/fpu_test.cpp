/*
 * Provokes real x87 faults and checks how guards turn them into results or exceptions, and how
 * Quietly keeps them from arising. The fault bodies share one signature, so tables of cases can
 * pass them to RunGuarded as plain function pointers. Most tests end by looking at the control
 * word or the stack depth, since state left over from one fault would disturb the computations
 * after it. What happens to a fault outside any guard depends on the build, so NDEBUG selects one
 * of two tests.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

// Each body leaves the faulting result on the x87 stack and forces the trap with fwait.
void DivideByZero(void*) {
  double one = 1.0, zero = 0.0;
  // The x87 reports an unmasked fault only at the next waiting instruction, not at the division
  // itself; fwait makes that happen inside this body.
  __asm__ volatile("fldl %0\n\tfdivl %1\n\tfwait\n\tfstp %%st(0)" : : "m"(one), "m"(zero));
}

void SquareRootOfNegative(void*) {
  double minus_one = -1.0;
  __asm__ volatile("fldl %0\n\tfsqrt\n\tfwait\n\tfstp %%st(0)" : : "m"(minus_one));
}

void StoreBeyondDoubleRange(void*) {
  // 1e4000 fits the 80-bit format, which reaches about 1e4932, but not a double, which ends near
  // 1.8e308. Loading it is therefore harmless, and the overflow arises at the store.
  long double huge = 1e4000L;
  double stored;
  __asm__ volatile("fldt %1\n\tfstpl %0\n\tfwait" : "=m"(stored) : "m"(huge));
}

// The register stack holds eight values, so the ninth fld1 overflows it. The processor reports
// that as an invalid operation, the same kind as the square root of -1.
void OverflowRegisterStack(void*) {
  __asm__ volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfwait\n\t"
      "fninit" ::: "memory");
}

void Nothing(void*) {}

struct FaultCase {
  const char* name;
  void (*body)(void*);
  FpuFault fault;
  const char* message;
};

const FaultCase fault_cases[] = {
    {"division by zero", DivideByZero, FpuZeroDivide, "Floating point division by zero"},
    {"square root of -1", SquareRootOfNegative, FpuInvalidOperation, "Invalid floating point operation"},
    {"register stack overflow", OverflowRegisterStack, FpuInvalidOperation, "Invalid floating point operation"},
    {"store beyond double", StoreBeyondDoubleRange, FpuOverflow, "Floating point overflow"},
};

TEST(FpuEnvironment, ControlWordIsInForceBeforeMain) {
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  EXPECT_EQ(FpuStackDepth(), 0);
}

TEST(FpuGuard, EachFaultArrivesAsItsKindAndTheFpuIsReset) {
  for (const FaultCase& c : fault_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunGuarded(c.body, nullptr), c.fault);
    EXPECT_STREQ(FpuFaultMessage(c.fault), c.message);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
    EXPECT_EQ(FpuStackDepth(), 0);
    // Volatile, so that the compiler cannot work out the root in advance and the FPU has to
    // compute it after the reset.
    volatile double three = 3.0;
    EXPECT_EQ(std::sqrt(three * three), 3.0);  // the next computation is sound
  }
}

TEST(FpuGuard, QuietBodyReportsNoFault) {
  EXPECT_EQ(RunGuarded(Nothing, nullptr), NoFpuFault);
}

TEST(FpuGuard, GuardedThrowsMathErrorWithTheMessage) {
  try {
    Guarded([] { DivideByZero(nullptr); });
    FAIL() << "no error raised";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.fault(), FpuZeroDivide);
    EXPECT_STREQ(error.what(), "Floating point division by zero");
  }
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

TEST(FpuGuard, InnermostGuardTakesTheFaultAndOuterOneGoesOn) {
  // Starts as a value that no expectation accepts: if the inner fault went to the outer guard, the
  // assignment would be skipped and -1 would remain.
  int inner_result = -1;
  auto outer = [&] {
    inner_result = RunGuarded(SquareRootOfNegative, nullptr);
    DivideByZero(nullptr);
  };
  FpuFault outer_result =
      RunGuarded([](void* c) { (*static_cast<decltype(outer)*>(c))(); }, &outer);
  EXPECT_EQ(inner_result, FpuInvalidOperation);
  EXPECT_EQ(outer_result, FpuZeroDivide);
}

TEST(FpuGuard, CppExceptionThroughAGuardUnlinksIt) {
  EXPECT_THROW(Guarded([] { throw std::runtime_error("plain"); }), std::runtime_error);
  // The next fault must reach this guard, not the frame that is gone.
  EXPECT_EQ(RunGuarded(DivideByZero, nullptr), FpuZeroDivide);
}

// A guard's fault goes to the guard of the thread that raised it, even while another thread
// has entered a guard since.
TEST(FpuGuard, EachThreadHasItsOwnGuards) {
  // Fixes the order of the two threads: at 1 this thread is inside its guard, at 2 the other has
  // entered one later, then this thread faults, and 3 lets the other leave. With one list of
  // guards for the whole process, the fault would go to the other thread's guard.
  std::atomic<int> stage{0};
  // Starts as a fault, so that NoFpuFault at the end proves that the other guard returned
  // normally. It is read only after join, which orders the write before the read.
  FpuFault other_fault = FpuOverflow;
  std::thread other([&] {
    while (stage != 1) std::this_thread::yield();
    other_fault = RunGuarded([](void* context) {
      auto& stage = *static_cast<std::atomic<int>*>(context);
      stage = 2;
      while (stage != 3) std::this_thread::yield();
    }, &stage);
  });
  const FpuFault fault = RunGuarded([](void* context) {
    auto& stage = *static_cast<std::atomic<int>*>(context);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    DivideByZero(nullptr);
  }, &stage);
  stage = 3;
  other.join();
  EXPECT_EQ(fault, FpuZeroDivide);
  EXPECT_EQ(other_fault, NoFpuFault);
}

#ifdef NDEBUG
TEST(FpuGuard, FaultOutsideAnyGuardIsDroppedInReleaseBuilds) {
  DivideByZero(nullptr);
  ResetFpu();
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}
#else
TEST(FpuGuardDeathTest, FaultOutsideAnyGuardAbortsDebugBuildsWithItsKind) {
  // In this style gtest starts the test program afresh for the child, which therefore goes through
  // its own start-up instead of continuing from a fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(DivideByZero(nullptr), "outside any guard: Floating point division by zero");
  EXPECT_DEATH(SquareRootOfNegative(nullptr), "outside any guard: Invalid floating point operation");
}
#endif

TEST(FpuQuietly, LibraryCallsGiveIeeeResultsAndLeaveNoFlag) {
  volatile double big = 800.0;
  // exp overflows a double above about 709.8, so 800 gives infinity; the volatile argument keeps
  // the call from being folded away.
  double value = Quietly([&] { return std::exp(big); });
  EXPECT_EQ(value, std::numeric_limits<double>::infinity());
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  volatile double nan = std::numeric_limits<double>::quiet_NaN();
  bool greater = Quietly([&] { return nan > 1.0; });
  EXPECT_FALSE(greater);
  volatile double next = big + 1.0;  // traps here if a flag were left pending
  EXPECT_EQ(next, 801.0);
}

// Each body's quiet result would trap under the program's control word: run under a guard, a
// piece of the body that the optimiser moved out of the masked region shows as a fault.
volatile double quiet_zero = 0.0;
// The square, 1e600, still fits an x87 register and overflows only when it is rounded to a double,
// so that store has to happen inside the masked region too.
volatile double quiet_big = 1e300;
volatile double quiet_nan = std::numeric_limits<double>::quiet_NaN();
// The bodies are lambdas without captures, so they leave their results in these globals for holds
// to read afterwards.
bool quiet_comparison;
double quiet_value;

// body runs under a guard, then holds checks what it left behind; holds means nothing before body
// has run.
struct QuietCase {
  const char* name;
  void (*body)(void*);
  bool (*holds)();
};

const QuietCase quiet_cases[] = {
    {"NaN compared",    [](void*) { quiet_comparison = Quietly([] { return quiet_nan > 1.0; }); },
                        [] { return !quiet_comparison; }},
    {"division by 0",   [](void*) { quiet_value = Quietly([] { return 1.0 / quiet_zero; }); },
                        [] { return quiet_value == std::numeric_limits<double>::infinity(); }},
    {"product overflow", [](void*) { quiet_value = Quietly([] { return quiet_big * quiet_big; }); },
                        [] { return quiet_value == std::numeric_limits<double>::infinity(); }},
    {"0/0",             [](void*) { quiet_value = Quietly([] { return quiet_zero / quiet_zero; }); },
                        [] { return std::isnan(quiet_value); }},
};

TEST(FpuQuietly, NothingOfTheBodyRunsOutsideTheMaskedRegion) {
  for (const QuietCase& c : quiet_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunGuarded(c.body, nullptr), NoFpuFault);
    EXPECT_TRUE(c.holds());
    EXPECT_EQ(FpuStackDepth(), 0);
    EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  }
}

TEST(FpuQuietly, RestoresTheControlWordWhenItsBodyThrows) {
  volatile double big = 800.0;
  // The exception leaves while the overflow flag is still raised. The flag has to be cleared as
  // the control word is restored, or the next computation would trap for an overflow that is long
  // past.
  EXPECT_THROW(Quietly([&]() -> double {
                 const double value = std::exp(big);  // leaves the overflow flag raised
                 if (std::isinf(value)) throw std::range_error("beyond range");
                 return value;
               }),
               std::range_error);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  volatile double next = big + 1.0;  // traps here if the flag were left pending
  EXPECT_EQ(next, 801.0);
}

}  // namespace
