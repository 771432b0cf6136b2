// The Evaluate command without a window or a display: its outcome for each way it can end, the
// order of its checks, one length rule for every field, and the curve it builds for the Plot.
#include "app/evaluate_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/outcome_texts.h"
#include "compiler/compiler.h"
#include "platform/fpu.h"

namespace {

struct EndCase {
  std::string lower, upper, integrand;
  CommandEnd end;
  std::string text;
  FpuFault fault;
};

const std::string Blanks(std::size_t count) { return std::string(count, ' '); }

void ExpectMachineClean() {
  EXPECT_EQ(FpuStackDepth(), 0);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
}

TEST(EvaluateCommand, EndsWithTheFirstCheckThatFailsInTheCommandsOrder) {
  const char* const lower = FieldMessages[LowerLimitField];
  const char* const upper = FieldMessages[UpperLimitField];
  const char* const integrand = FieldMessages[IntegrandField];
  const EndCase cases[] = {
      {"0",     "1",     "x^2",     CommandResult,  "",                                          NoFpuFault},
      // The number check comes before every other, whatever the other fields hold.
      {"Pi",    "1+",    "q*x",     CommandError,   "'Pi' is not a valid floating point value",  NoFpuFault},
      {"inf",   "1+",    "q*x",     CommandMessage, lower,                                       NoFpuFault},
      {"0",     "-inf",  "q*x",     CommandMessage, upper,                                       NoFpuFault},
      {"0",     "1+",    "q*x",     CommandMessage, upper,                                       NoFpuFault},
      {"0",     "1",     "q*x",     CommandMessage, integrand,                                   NoFpuFault},
      {"0",     "1/0",   "q*x",     CommandError,   FpuFaultMessage(FpuZeroDivide),              FpuZeroDivide},
      {"0",     "1",     "e^800",   CommandError,   FpuFaultMessage(FpuOverflow),                FpuOverflow},
      {"0",     "1",     "sqrt(x-2)", CommandError, FpuFaultMessage(FpuInvalidOperation),      FpuInvalidOperation},
      // One length rule for the three fields, an infinity's spelling among them: the buffer holds
      // LongestFieldText characters.
      {Blanks(LongestFieldText) + "0", "1", "x",                 CommandMessage, lower,     NoFpuFault},
      {"-inf" + Blanks(LongestFieldText - 3), "1", "x",          CommandMessage, lower,     NoFpuFault},
      {"0", Blanks(250) + "inf", "exp(-x)",                      CommandMessage, upper,     NoFpuFault},
      {"0", "\u221E" + Blanks(LongestFieldText - 2), "exp(-x)",  CommandMessage, upper,     NoFpuFault},
      {"0", "1", "x" + Blanks(LongestFieldText),                 CommandMessage, integrand, NoFpuFault},
      {"-inf" + Blanks(LongestFieldText - 4), "1", "exp(x)",     CommandResult,  "",        NoFpuFault},
      {"0", Blanks(LongestFieldText - 3) + "inf", "exp(-x)",     CommandResult,  "",        NoFpuFault},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE("lower '" + c.lower + "', upper '" + c.upper + "', integrand '" + c.integrand + "'");
    const CommandOutcome outcome = EvaluateCommand(c.lower.c_str(), c.upper.c_str(), c.integrand.c_str());
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.fault, c.fault);
    EXPECT_FALSE(outcome.curve_built);
    ExpectMachineClean();
  }
}

// Whether a divergent integral comes out as a number the quadrature did not converge to or as a
// fault (an overflow, or the invalid operation of an integral that is no finite number) is the
// quadrature's to say; either way it is never a finite result that converged.
TEST(EvaluateCommand, ADivergentIntegralIsNeverAConvergedResult) {
  const char* const divergent[][3] = {
      {"0",    "inf", "1"},
      {"-inf", "inf", "1"},
      {"0",    "inf", "x"},
      {"0",    "1",   "1/x"},
  };
  for (const auto& texts : divergent) {
    SCOPED_TRACE(std::string(texts[0]) + " " + texts[1] + " " + texts[2]);
    const CommandOutcome outcome = EvaluateCommand(texts[0], texts[1], texts[2]);
    if (outcome.end == CommandResult) {
      EXPECT_TRUE(std::isfinite(outcome.integral.value));
      EXPECT_FALSE(Converged(outcome.integral));
    } else {
      EXPECT_EQ(outcome.end, CommandError);
      EXPECT_NE(outcome.fault, NoFpuFault);
      EXPECT_EQ(outcome.text, FpuFaultMessage(outcome.fault));
    }
    ExpectMachineClean();
  }
}

struct RefusalCase {
  std::string lower, upper, integrand;
  CommandField field;
  int position;
};

TEST(EvaluateCommand, ARefusalNamesTheFieldAndWhereTheCompilerStopped) {
  const RefusalCase cases[] = {
      {"inf", "1",    "x",                          LowerLimitField, 0},
      {"0",   "Pi*",  "x",                          UpperLimitField, 2},
      {"0",   "-inf", "x",                          UpperLimitField, 0},
      {"0",   "1",    "2*q",                        IntegrandField,  2},
      {"0",   "1",    "sin(x",                      IntegrandField,  4},
      {"0",   "1",    "x" + Blanks(LongestFieldText), IntegrandField, static_cast<int>(LongestFieldText)},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE("lower '" + c.lower + "', upper '" + c.upper + "', integrand '" + c.integrand + "'");
    const CommandOutcome outcome = EvaluateCommand(c.lower.c_str(), c.upper.c_str(), c.integrand.c_str());
    ASSERT_EQ(outcome.end, CommandMessage);
    EXPECT_EQ(outcome.text, FieldMessages[c.field]);
    EXPECT_EQ(outcome.refused_field, c.field);
    EXPECT_EQ(outcome.position, c.position);
  }
}

TEST(EvaluateCommand, AResultHoldsTheIntegrandAsTheCompilerReadItAndTheReadingStopsWithTheCommand) {
  EXPECT_EQ(EvaluateCommand("-10", "10", "exp(-x^2)").integrand_reading, "exp((-x)^2)");
  EXPECT_EQ(EvaluateCommand("0", "1", " 2 + 3 * x ").integrand_reading, "2+(3*x)");
  // A fault while folding the integrand leaves the compiler without the hook.
  EXPECT_EQ(EvaluateCommand("0", "1", "x+1/0").end, CommandError);
  EXPECT_EQ(CompilerReading.take, nullptr);
  EXPECT_EQ(EvaluateCommand("0", "1", "x").end, CommandResult);
  EXPECT_EQ(CompilerReading.take, nullptr);
}

// Zero samples prove a zero integral only of an integrand that does not read x.
TEST(EvaluateCommand, SamplesThatAreAllZeroProveTheIntegralOnlyOfAConstant) {
  struct {
    const char *lower, *upper, *integrand;
    bool proven;
  } const cases[] = {
      {"0", "1",   "0",                  true},
      {"0", "1",   "sin(0)*Pi",          true},
      {"0", "1",   "x-x",                false},
      {"0", "1",   "sgn(x-2)+1",         false},
      {"0", "inf", "exp(-((x-1e6)^2))",  false},
  };
  for (const auto& c : cases) {
    const CommandOutcome outcome = EvaluateCommand(c.lower, c.upper, c.integrand);
    ASSERT_EQ(outcome.end, CommandResult) << c.integrand;
    EXPECT_EQ(outcome.integral.value, 0) << c.integrand;
    EXPECT_EQ(!std::signbit(outcome.integral.error_estimate), c.proven) << c.integrand;
    EXPECT_EQ(outcome.integral.limitation, c.proven ? NoLimitation : EveryValueZero) << c.integrand;
  }
}

TEST(EvaluateCommand, AResultHoldsTheIntegralItsEstimateTheEvaluationsAndTheLimits) {
  const CommandOutcome outcome = EvaluateCommand("0", "2*x", "x^2");
  ASSERT_EQ(outcome.end, CommandResult);
  EXPECT_EQ(outcome.lower, 0);
  EXPECT_EQ(outcome.upper, 2);  // the upper limit's code runs with x = 1
  EXPECT_NEAR(outcome.integral.value, 8.0 / 3, 1e-14);
  EXPECT_GE(outcome.integral.error_estimate, 0);
  EXPECT_EQ(outcome.integral.evaluations, IntegrandEvaluations);
  EXPECT_GT(outcome.integral.evaluations, 0);

  const CommandOutcome half_line = EvaluateCommand("0", "inf", "exp(-x)");
  ASSERT_EQ(half_line.end, CommandResult);
  EXPECT_EQ(half_line.upper, std::numeric_limits<double>::infinity());
  EXPECT_NEAR(half_line.integral.value, 1, 1e-14);
}

TEST(EvaluateCommand, AskedForACurveItRecordsTheQuadratureAndBuildsTheCurveOverTheInterval) {
  auto curve = std::make_unique<Curve>();
  const CommandOutcome outcome = EvaluateCommand("0", "2", "x^3", {curve.get()});
  ASSERT_EQ(outcome.end, CommandResult);
  EXPECT_TRUE(outcome.curve_built);
  EXPECT_EQ(curve->from, 0);
  EXPECT_EQ(curve->to, 2);
  EXPECT_EQ(curve->count, CurveSampleCount + curve->abscissa_count);
  EXPECT_EQ(RecordedCount(), outcome.integral.evaluations);
  // x keeps the quadrature's last abscissa, not the curve's last sample.
  EXPECT_EQ(*FindVariable("x"), RecordedPoints()[RecordedCount() - 1].x);
  ExpectMachineClean();
}

// Integrated by parts, the command records every evaluation of every part for the Plot and
// hands it the cuts: here the singular point 0.5, where the interval is cut.
TEST(EvaluateCommand, TheCurveOfAnIntegralByPartsHoldsEveryEvaluationAndTheCuts) {
  auto curve = std::make_unique<Curve>();
  const CommandOutcome outcome = EvaluateCommand("0", "1", "ln(abs(x-0.5))", {curve.get()});
  ASSERT_EQ(outcome.end, CommandResult);
  ASSERT_GE(outcome.integral.split_count, 1);
  EXPECT_EQ(RecordedCount(), outcome.integral.evaluations);
  EXPECT_EQ(curve->cut_count, outcome.integral.split_count);
  EXPECT_TRUE(std::count(curve->cuts, curve->cuts + curve->cut_count, 0.5));
  // Without cuts, none is drawn.
  EvaluateCommand("0", "1", "x^2", {curve.get()});
  EXPECT_EQ(curve->cut_count, 0);
  ExpectMachineClean();
}

// A limit at the top of the double range: whatever computing its curve does, the result stands,
// the machine is left clean, and the next commands give their usual results.
TEST(EvaluateCommand, ACurveAtTheTopOfTheDoubleRangeLeavesTheResultAndTheMachineAsWithoutIt) {
  auto curve = std::make_unique<Curve>();
  const CommandOutcome outcome = EvaluateCommand("1.796e308", "1.796e308", "1", {curve.get()});
  ASSERT_EQ(outcome.end, CommandResult);
  EXPECT_EQ(outcome.integral.value, 0);
  ExpectMachineClean();
  const struct {
    const char *lower, *upper, *integrand;
    double value;
  } next[] = {
      {"0", "1",   "0",       0},
      {"0", "inf", "exp(-x)", 1},
      {"0", "1",   "x^2",     1.0 / 3},
  };
  for (const auto& c : next) {
    SCOPED_TRACE(c.integrand);
    const CommandOutcome after = EvaluateCommand(c.lower, c.upper, c.integrand, {curve.get()});
    ASSERT_EQ(after.end, CommandResult) << after.text;
    EXPECT_NEAR(after.integral.value, c.value, 1e-14);
    EXPECT_TRUE(after.curve_built);
    ExpectMachineClean();
  }
}

}  // namespace
