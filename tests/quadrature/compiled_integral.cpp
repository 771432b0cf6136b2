#include "tests/quadrature/compiled_integral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "compiler/compiler.h"
#include "tests/support/run_code.h"
#include "tests/support/silenced_output.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

const unsigned char* current_code;

const char* ColourName(Colour colour) {
  switch (colour) {
    case Normal: return "normal";
    case Red: return "red";
    case Box: return "box";
  }
  return "";
}

}  // namespace

const unsigned char* Compile(const char* formula, CodePage& page) {
  unsigned char code[CodeBufferSize];
  int position;
  EXPECT_EQ(CompileGuarded(formula, code, &position), NoError) << formula;
  return LoadCode(page, code);
}

double Limit(const char* text, CodePage& page) {
  if (std::strcmp(text, "inf") == 0) return Infinity;
  if (std::strcmp(text, "-inf") == 0) return -Infinity;
  *FindVariable("x") = 1.0;
  RunEffect effect;
  EXPECT_EQ(RunCodeGuarded(Compile(text, page), &effect), NoFpuFault) << text;
  return ResultSlot;
}

void MakeCurrentIntegrand(const unsigned char* code) { current_code = code; }

long double CompiledIntegrand(double x) {
  *FindVariable("x") = x;
  reinterpret_cast<void (*)()>(const_cast<unsigned char*>(current_code))();
  return ResultSlot;
}

RobustOutcome Integrate(const IntegralCase& c, CodePage& page) {
  const double lower = Limit(c.lower, page), upper = Limit(c.upper, page);
  MakeCurrentIntegrand(Compile(c.integrand, page));
  static IntegrationState integration;
  RobustOutcome outcome;
  SilencedStandardOutput silenced;  // the half-line rule's trace
  IntegrateRobustly(&integration, CompiledIntegrand, lower, upper, &outcome);
  return outcome;
}

RobustOutcome Integrate(const IntegralCase& c) {
  CodePage page;
  return Integrate(c, page);
}

// As the window colours its result: the box for a fault, red for a negative estimate.
Colour ColourOf(const RobustOutcome& outcome) {
  if (outcome.fault != NoFpuFault) return Box;
  return __builtin_isless(outcome.error_estimate, 0.0) ? Red : Normal;
}

bool WithinTolerance(double value, double reference) {
  return std::fabs(value - reference) <= std::fmax(1e-12 * std::fabs(reference), 1.5e-14);
}

std::string Describe(const IntegralCase& c, const RobustOutcome& o) {
  char text[600];
  std::snprintf(text, sizeof text,
                "%s from %s to %s (%s): value %.17g against %.17g, estimate %.3g, %ld evaluations, %s, fault %d, "
                "limitation %d",
                c.integrand, c.lower, c.upper, c.kind, o.value, c.reference, o.error_estimate, o.evaluations,
                ColourName(ColourOf(o)), o.fault, o.limitation);
  return text;
}

void ExpectRightOrHonest(const IntegralCase& c, const RobustOutcome& o) {
  const std::string what = Describe(c, o);
  EXPECT_LE(o.evaluations, EvaluationBudget) << what;
  switch (c.due) {
    case NoIntegral:
      EXPECT_EQ(ColourOf(o), Box) << what;
      break;
    case Diverges:
      EXPECT_NE(ColourOf(o), Normal) << what;
      break;
    case Exists:
      switch (ColourOf(o)) {
        case Normal: EXPECT_TRUE(WithinTolerance(o.value, c.reference)) << what; break;
        case Red: EXPECT_LE(std::fabs(o.value - c.reference), -o.error_estimate) << what; break;
        case Box: ADD_FAILURE() << what; break;
      }
      break;
  }
}

// Whether an estimate lies so close to the tolerance of the value that the colour turns on its
// last bits, which the x87's excess precision sets differently in the optimised and the debug
// build: within a factor of two of 5e-13 of the value (or of the absolute floor).
bool OnTheBorder(const IntegralCase& c, const RobustOutcome& o) {
  const double tolerance = std::fmax(5e-13 * std::fabs(c.reference), 5e-15), estimate = std::fabs(o.error_estimate);
  return ColourOf(o) != Box && estimate >= tolerance / 2 && estimate <= 2 * tolerance;
}

void ExpectColour(const IntegralCase& c, const RobustOutcome& o) {
  const std::string what = Describe(c, o);
  if (c.colour != Box && OnTheBorder(c, o)) return;  // right or honest all the same (ExpectRightOrHonest)
  EXPECT_EQ(ColourName(ColourOf(o)), std::string(ColourName(c.colour))) << what;
  if (c.colour == Red && ColourOf(o) == Red) {
    EXPECT_EQ(o.limitation, c.limitation) << what;
  }
}
