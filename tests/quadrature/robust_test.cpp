#include "quadrature/robust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "tests/support/run_code.h"
#include "tests/support/silenced_output.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

enum Due { Exists, Diverges, NoIntegral };

struct RobustCase {
  const char* kind;
  const char *lower, *upper, *integrand;
  Due due;
  double reference;
};

#include "tests/quadrature/robust_cases.inc"

// The integrand the program compiles, run as the program runs it: x set, the code called, the
// value left in ResultSlot returned. The faults are the compiled code's own x87 faults.
const unsigned char* current_code;

long double CompiledIntegrand(double x) {
  *FindVariable("x") = x;
  reinterpret_cast<void (*)()>(const_cast<unsigned char*>(current_code))();
  return ResultSlot;
}

// A formula compiled onto page, its entry returned.
const unsigned char* Compile(const char* formula, CodePage& page) {
  unsigned char code[CodeBufferSize];
  int position;
  EXPECT_EQ(CompileGuarded(formula, code, &position), NoError) << formula;
  return LoadCode(page, code);
}

// A limit as the program takes it: an infinity spelled out, or a formula run once.
double Limit(const char* text, CodePage& page) {
  if (std::strcmp(text, "inf") == 0) return Infinity;
  if (std::strcmp(text, "-inf") == 0) return -Infinity;
  *FindVariable("x") = 1.0;
  RunEffect effect;
  EXPECT_EQ(RunCodeGuarded(Compile(text, page), &effect), NoFpuFault) << text;
  return ResultSlot;
}

RobustOutcome Integrate(const RobustCase& c) {
  CodePage page;
  const double lower = Limit(c.lower, page), upper = Limit(c.upper, page);
  current_code = Compile(c.integrand, page);
  RobustOutcome outcome;
  SilencedStandardOutput silenced;  // the half-line rule's trace
  IntegrateRobustly(CompiledIntegrand, lower, upper, &outcome);
  return outcome;
}

std::string Describe(const RobustCase& c, const RobustOutcome& o) {
  char text[400];
  std::snprintf(text, sizeof text, "%s from %s to %s (%s): value %.17g, estimate %.3g, %ld evaluations, fault %d, limitation %d",
                c.integrand, c.lower, c.upper, c.kind, o.value, o.error_estimate, o.evaluations, o.fault,
                o.limitation);
  return text;
}

TEST(RobustIntegration, AdHoc) {
  const char* spec = std::getenv("ROBUST_FORMULA");
  if (!spec) return;
  std::string text(spec);
  const std::size_t bar1 = text.find('|'), bar2 = text.find('|', bar1 + 1);
  const std::string lower = text.substr(0, bar1), upper = text.substr(bar1 + 1, bar2 - bar1 - 1), f = text.substr(bar2 + 1);
  const RobustCase c{"ad hoc", lower.c_str(), upper.c_str(), f.c_str(), Exists, 0};
  const RobustOutcome o = Integrate(c);
  std::printf("%s\n", Describe(c, o).c_str());
}

// A value in the normal colour is within max(1e-12·|reference|, 1.5e-14) of the reference; one in
// red has an estimate that covers its error; no integral that exists ends in the box; a divergent
// one never ends in the normal colour; and none takes more than the budget.
TEST(RobustIntegration, EveryHardCaseIsRightOrHonest) {
  for (const RobustCase& c : robust_cases) {
    if (std::getenv("ROBUST_ONLY") && std::string(std::getenv("ROBUST_ONLY")) != c.integrand) continue;
    const RobustOutcome o = Integrate(c);
    const std::string what = Describe(c, o);
    if (std::getenv("ROBUST_LIST")) std::printf("%s\n", what.c_str());
    EXPECT_LE(o.evaluations, EvaluationBudget) << what;
    switch (c.due) {
      case NoIntegral:
        EXPECT_NE(o.fault, NoFpuFault) << what;
        break;
      case Diverges:
        EXPECT_TRUE(o.fault != NoFpuFault || std::signbit(o.error_estimate)) << what;
        break;
      case Exists: {
        EXPECT_EQ(o.fault, NoFpuFault) << what;
        const double error = std::fabs(o.value - c.reference);
        if (!std::signbit(o.error_estimate))
          EXPECT_LE(error, std::max(1e-12 * std::fabs(c.reference), 1.5e-14)) << what;
        else
          EXPECT_LE(error, -o.error_estimate) << what;
        break;
      }
    }
  }
}

}  // namespace
