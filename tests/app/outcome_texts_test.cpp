#include <gtest/gtest.h>

#include <string>

#include "app/outcome_texts.h"
#include "platform/conversions.h"

namespace {

struct FullValueCase {
  double value;
  const char* line;
};

TEST(OutcomeTexts, TheFullValueIsGivenWhereTheResultTextLeavesDigitsOut) {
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
    IntegralOutcome outcome{};
    outcome.value = c.value;
    EXPECT_EQ(FullValueLine(outcome), c.line);
  }
  DecimalSeparator = ",";
  IntegralOutcome outcome{};
  outcome.value = 1.25e-15;
  EXPECT_EQ(FullValueLine(outcome), "= 1,25E-15");
  DecimalSeparator = UserDecimalSeparator();
}

struct NoteCase {
  const char* integrand;
  const char* note;
};

TEST(OutcomeTexts, AUnaryMinusBeforeAPowerIsExplainedWithTheOperandAsWritten) {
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
  for (const NoteCase& c : cases) EXPECT_EQ(NegatedPowerNote(c.integrand), c.note) << c.integrand;
}

}  // namespace
