// The texts in which the window and the command line show an integral, on outcomes chosen here:
// the estimate line, the limitation line, whether the result counts as converged, the value in
// full, and what a unary minus before a power means.
#include "app/outcome_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/conversions.h"

namespace {

// Negated, it serves as the error estimate of a failed outcome and is shown as INF. Unnegated, it
// is the limit_point of an integral with an infinite upper limit.
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The sign of error_estimate carries the verdict: the rows below expect a negative one to read as
// not converged. The value is fixed at 1/3 because its digits never end, so ResultText has to cut
// them and ResultTooltip gets a full value line.
IntegralOutcome Outcome(double error_estimate, long evaluations, Limitation limitation = NoLimitation) {
  IntegralOutcome outcome{};
  outcome.value = 1.0 / 3;
  outcome.error_estimate = error_estimate;
  outcome.evaluations = evaluations;
  outcome.limitation = limitation;
  return outcome;
}

// Works on its own copy of the outcome, so calls nest around Outcome() within a table row. A
// distance or omega left at 0 stands for none; for OscillationUnresolved that choice selects the
// text.
IntegralOutcome At(IntegralOutcome outcome, LimitPlace place, double point, double distance = 0, double omega = 0) {
  outcome.limit_place = place;
  outcome.limit_point = point;
  outcome.limit_distance = distance;
  outcome.omega = omega;
  return outcome;
}

struct LinesCase {
  IntegralOutcome outcome;
  bool converged;
  const char* lines;  // the estimate line and the limitation line, if any, joined by "\n"
};

TEST(OutcomeTexts, TheEstimateLineSaysWhetherItConvergedAndTheLimitationLineWhatLimitedIt) {
  // Estimates are printed as magnitudes with two significant digits: -4.26e-8 gives 4.3E-8 and
  // -3e-13 gives 3.0E-13, while zero is a bare 0. Only the sign decides convergence, not the size,
  // so 2.1e29 counts as converged. A limitation does not decide it either: RoundingAtLimit appears
  // once with a negative and once with a positive estimate, and its line is expected both times.
  // With OscillationUnresolved, omega 0 gives the text without a frequency, and a nonzero omega is
  // printed rounded, 1.5707963267948966 as 1.5707963267949.
  const LinesCase cases[] = {
      {Outcome(6.7e-15, 53),                             true,  "Error estimate 6.7E-15 after 53 evaluations"},
      {Outcome(0, 45),                                   true,  "Error estimate 0 after 45 evaluations"},
      {Outcome(2.1e29, 225),                             true,  "Error estimate 2.1E29 after 225 evaluations"},
      {Outcome(-4.26e-8, 385),                           false, "Did not converge: error estimate 4.3E-8 after 385 evaluations"},
      {Outcome(-Infinity, 9280),                         false, "Did not converge: error estimate INF after 9280 evaluations"},
      {At(Outcome(-4.2e-8, 385, SingularAtLimit), UpperEnd, 1, 1.1102230246251565e-16), false,
       "Did not converge: error estimate 4.2E-8 after 385 evaluations\n"
       "Singular at the upper limit: x cannot come closer to 1 than 1.1E-16"},
      {At(Outcome(-Infinity, 6799, DivergentAtLimit), LowerEnd, 0), false,
       "Did not converge: error estimate INF after 6799 evaluations\nThe integral diverges at the lower limit"},
      {At(Outcome(-3e-13, 900, RoundingAtLimit), InsidePoint, 0.3), false,
       "Did not converge: error estimate 3.0E-13 after 900 evaluations\n"
       "The rounding of x near x = 0.3 limits the accuracy"},
      {At(Outcome(2e-14, 1200, RoundingAtLimit), LowerEnd, 1e-300), true,
       "Error estimate 2.0E-14 after 1200 evaluations\n"
       "The rounding of x next to the lower limit (1E-300) limits the accuracy"},
      {Outcome(-1e-9, 100000, BudgetSpent), false,
       "Did not converge: error estimate 1.0E-9 after 100000 evaluations\n"
       "The parts of the interval still disagree after 100000 evaluations"},
      {Outcome(-Infinity, 4000, EveryValueZero), false,
       "Did not converge: error estimate INF after 4000 evaluations\n"
       "Every sample was zero: something narrower than the samples' spacing could lie between them"},
      {Outcome(-2e-12, 500, PartsCancel), false,
       "Did not converge: error estimate 2.0E-12 after 500 evaluations\n"
       "Parts of the integral far larger than its value cancel: their rounding exceeds the tolerance"},
      {Outcome(-Infinity, 900, SlowTail), false,
       "Did not converge: error estimate INF after 900 evaluations\n"
       "The tail decays too slowly: its far terms stay above the tolerance"},
      {At(Outcome(-Infinity, 700, OscillationUnresolved), UpperEnd, Infinity), false,
       "Did not converge: error estimate INF after 700 evaluations\n"
       "The tail neither decays nor oscillates regularly"},
      {At(Outcome(-1e-3, 700, OscillationUnresolved), UpperEnd, Infinity, 0, 1.5707963267948966), false,
       "Did not converge: error estimate 1.0E-3 after 700 evaluations\n"
       "The tail oscillates with frequency 1.5707963267949, but the oscillatory rule did not converge"},
  };
  for (const LinesCase& c : cases) {
    // Names the failing row by its expected text, since both checks below are shared by the whole
    // table.
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(Converged(c.outcome), c.converged);
    EXPECT_EQ(OutcomeLines(c.outcome, "\n"), c.lines);
  }
}

// The window separates the lines by a line break, the Plot window's heading by blanks.
TEST(OutcomeTexts, TheLinesAreJoinedByTheSeparatorGivenAndNumbersTakeTheUsersDecimalSeparator) {
  // The point 2.5 and the distance 4.4e-16 both have a fractional part, so together with the
  // estimate three numbers must follow the separator.
  const IntegralOutcome singular = At(Outcome(-4.2e-8, 385, SingularAtLimit), UpperEnd, 2.5, 4.4e-16);
  EXPECT_EQ(OutcomeLines(singular, "    "),
            "Did not converge: error estimate 4.2E-8 after 385 evaluations    "
            "Singular at the upper limit: x cannot come closer to 2.5 than 4.4E-16");
  // DecimalSeparator is shared state that outlives this test, so it has to be put back before
  // other expectations written with a point run.
  DecimalSeparator = ",";
  EXPECT_EQ(OutcomeLines(singular, "\n"),
            "Did not converge: error estimate 4,2E-8 after 385 evaluations\n"
            "Singular at the upper limit: x cannot come closer to 2,5 than 4,4E-16");
  EXPECT_EQ(ResultText(singular), "0,33333333333333");
  // The EXPECT checks above do not leave the test when they fail, so this restore is still
  // reached. The expectations with a point need UserDecimalSeparator() to yield a point.
  DecimalSeparator = UserDecimalSeparator();
  EXPECT_EQ(ResultText(singular), "0.33333333333333");
  EXPECT_EQ(ReadingLine("exp((-x)^2)"), "Read as: exp((-x)^2)");
}

struct FullValueCase {
  double value;
  // Empty where the result text already says enough and no line is to be added.
  const char* line;
};

TEST(OutcomeTexts, TheFullValueIsGivenWhereTheResultTextLeavesDigitsOut) {
  // The result text stops at 14 decimals, so small values lose digits: 1e-14 still fits and needs
  // no line, 1e-16 does not. 1/3 shows only 14 significant digits there and gets its 16-digit
  // form, whereas 2/3 + 1 shows as 1.66666666666667, which is 15 digits and enough.
  const FullValueCase cases[] = {
      {5e-21,              "= 5E-21"},
      {-5e-21,             "= -5E-21"},
      {1e-16,              "= 1E-16"},
      {1.25e-15,           "= 1.25E-15"},
      {0.0123456789012345, "= 0.0123456789012345"},
      {1.0 / 3,            "= 0.3333333333333333"},
      // Shown whole: every digit the value has, or 15 significant digits.
      {0,                  ""},
      {0.5,                ""},
      {0.25,               ""},
      {1e-14,              ""},
      {2.0 / 3 + 1,        ""},
      {1e20,               ""},
      {1.23456789012345678e17, ""},
  };
  for (const FullValueCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Everything but the value stays zero, so the line expected here depends on the value alone.
    IntegralOutcome outcome{};
    outcome.value = c.value;
    EXPECT_EQ(FullValueLine(outcome), c.line);
  }
  DecimalSeparator = ",";
  IntegralOutcome outcome{};
  outcome.value = 1.25e-15;
  EXPECT_EQ(FullValueLine(outcome), "= 1,25E-15");
  // Must come before the tooltip checks, which expect points again.
  DecimalSeparator = UserDecimalSeparator();
  // The result field's tooltip ends with it, one line below the reading.
  EXPECT_EQ(ResultTooltip(Outcome(6.7e-15, 53), "x^2"),
            "Error estimate 6.7E-15 after 53 evaluations\nRead as: x^2\n= 0.3333333333333333");
  // With a limitation line present the order is estimate, limitation, reading, full value, each on
  // its own line.
  EXPECT_EQ(ResultTooltip(At(Outcome(-Infinity, 6799, DivergentAtLimit), LowerEnd, 0), "1/x"),
            "Did not converge: error estimate INF after 6799 evaluations\nThe integral diverges at the lower limit\n"
            "Read as: 1/x\n= 0.3333333333333333");
}

struct NoteCase {
  const char* integrand;
  const char* note;
};

TEST(OutcomeTexts, AUnaryMinusBeforeAPowerIsExplainedWithTheOperandAsWritten) {
  // The minus binds tighter than the power, so -x^2 squares -x. The note quotes the operand with
  // its call, parentheses or factorial, but drops blanks: "1 - 2*- x ^ 2.5" yields -x^2.5, the
  // binary minus being passed over. The sign inside a number such as 2e-1 is no operator, and a
  // minus in an exponent counts only if a power follows its own operand, as in x^-y^2 but not
  // x^-2. In -x*2^x the power belongs to 2, and "-x^" has no exponent to quote, so both give an
  // empty note.
  const NoteCase cases[] = {
      {"exp(-x^2)",        "-x^2 is (-x)^2 here; write -(x^2)"},
      {"-x^2",             "-x^2 is (-x)^2 here; write -(x^2)"},
      {"1 - 2*- x ^ 2.5",  "-x^2.5 is (-x)^2.5 here; write -(x^2.5)"},
      {"-sin(x)^2",        "-sin(x)^2 is (-sin(x))^2 here; write -(sin(x)^2)"},
      {"-(x+1)^(1/2)",     "-(x+1)^(1/2) is (-(x+1))^(1/2) here; write -((x+1)^(1/2))"},
      {"x^-y^2",           "-y^2 is (-y)^2 here; write -(y^2)"},
      {"-x!^-2",           "-x!^-2 is (-x!)^-2 here; write -(x!^-2)"},
      {"(-1e-1)*-2e-1^x",  "-2e-1^x is (-2e-1)^x here; write -(2e-1^x)"},
      // No unary minus before a power.
      {"(-x)^2",           ""},
      {"-(x^2)",           ""},
      {"1-x^2",            ""},
      {"x^-2",             ""},
      {"2e-1^x",           ""},
      {"-x*2^x",           ""},
      {"-x^",              ""},
  };
  // The integrand is streamed into the failure message because several rows expect the same empty
  // note and could not be told apart by it.
  for (const NoteCase& c : cases) EXPECT_EQ(NegatedPowerNote(c.integrand), c.note) << c.integrand;
}

}  // namespace
