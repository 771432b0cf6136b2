#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/errors.h"
#include "quadrature/quadrature.h"
#include "tests/support/run_code.h"
#include "tests/endurance/evaluate_command.h"
#include "tests/endurance/program_under_test.h"
#include "tests/support/silenced_output.h"

namespace {

const char* const FaultPlaceName[] = {
    "in compiled code", "in a run-time routine", "in constant folding", "in the quadrature",
    "when storing the result",
};

// Where a fault case shows itself on its own: while its formula is compiled, when its code first
// runs (x = 1 for a limit, x = 0.5, the quadrature's first abscissa, for the integrand), or
// neither, so that only the quadrature's later calls or its own arithmetic can raise it.
enum FaultMoment { WhileCompiling, AtTheFirstRun, LaterInTheQuadrature };

FaultMoment MomentOfFault(const FaultCase& c, FpuFault* fault) {
  const bool in_limit = std::string(c.upper) != "1";
  *FindVariable("x") = in_limit ? 1.0 : 0.5;
  CodePage page;
  int position;
  FaultMoment moment = LaterInTheQuadrature;
  *fault = NoFpuFault;
  try {
    const CompileStatus status = CompileGuarded(in_limit ? c.upper : c.integrand, page.Open(), &position);
    EXPECT_EQ(status, NoError);
    RunEffect effect;
    *fault = RunCodeGuarded(page.Bytes(), &effect);
    if (*fault != NoFpuFault) moment = AtTheFirstRun;
  } catch (const EMathError& error) {
    *fault = error.fault();
    moment = WhileCompiling;
  }
  return moment;
}

FaultMoment ExpectedMoment(FaultPlace place) {
  switch (place) {
    case InConstantFolding: return WhileCompiling;
    case InQuadrature: return LaterInTheQuadrature;
    case InCompiledCode:
    case InRuntimeRoutine:
    case WhenStoringTheResult: break;
  }
  return AtTheFirstRun;
}

void ExpectTheNextEvaluateWorks() {
  const CommandReport next = RunCheckedCommand(*Form1, {"0", "1", "x^2"}, EnterInIntegrand, *ProgramBoxes);
  EXPECT_EQ(next.outcome, ResultShown);
  EXPECT_EQ(next.text, "0.33333333333333");
  EXPECT_TRUE(next.violations.empty()) << next.violations[0];
}

TEST(FaultTable, EachFaultInEachPlaceEndsTheCommandWithItsErrorBoxAndTheNextEvaluateWorks) {
  SilencedStandardOutput silence;
  for (const FaultCase& c : FaultCases) {
    SCOPED_TRACE(std::string(FaultPlaceName[c.place]) + ": lower '" + c.lower + "', upper '" + c.upper +
                 "', integrand '" + c.integrand + "'");
    FpuFault alone;
    EXPECT_EQ(MomentOfFault(c, &alone), ExpectedMoment(c.place));
    if (c.place != InQuadrature) {
      EXPECT_EQ(alone, c.fault);
    }

    const CommandReport report = RunCheckedCommand(*Form1, {c.lower, c.upper, c.integrand}, EnterInIntegrand, *ProgramBoxes);
    EXPECT_EQ(report.outcome, ErrorShown);
    EXPECT_EQ(report.text, ErrorBoxText(c.fault));
    EXPECT_TRUE(report.violations.empty()) << report.violations[0];
    ExpectTheNextEvaluateWorks();
  }
}

// Hand-made code that the compiler would never emit: nine loads into the eight registers.
TEST(FaultTable, AnOverflowOfTheRegisterStackInTheIntegrandShowsAsAnInvalidOperation) {
  {
    CodePage page;
    unsigned char* byte = page.Open();
    for (int load = 0; load < 9; ++load) {
      *byte++ = 0xD9;  // fld1
      *byte++ = 0xE8;
    }
    *byte = 0xC3;  // ret

    // As the command hands the quadrature its integrand, and as its fault reaches the error box.
    ProgramBoxes->boxes.clear();
    CurrentCode = page.Entry<void()>();
    Application.HandleEvent([] {
      Guarded([] {
        double error_estimate;
        IntegrateFinite(CompiledIntegrand(), 0, 1, 1e-14, &error_estimate);
      });
    });
  }
  ASSERT_EQ(ProgramBoxes->boxes.size(), 1u);
  EXPECT_EQ(ProgramBoxes->boxes[0].text, "Invalid floating point operation.");
  EXPECT_EQ(ProgramBoxes->boxes[0].icon, StopIcon);
  EXPECT_EQ(FpuStackDepth(), 0);
  EXPECT_EQ(FpuControlWord(), ProgramControlWord);
  SilencedStandardOutput silence;
  ExpectTheNextEvaluateWorks();
}

}  // namespace
