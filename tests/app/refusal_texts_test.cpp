/*
 * Feeds the command texts that it refuses and compares the wording made from its outcome with the
 * exact sentence expected. A loop over a table puts each text in its field among acceptable ones,
 * checks that the command refused that very field, and only then formats the outcome. The
 * formatting functions get the same text as the command did. A second test does this for a formula
 * nested too deeply.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/refusal_texts.h"

namespace {

// Owns its text because some entries are built at run time, such as 200 times 'x'; the loop passes
// pointers into it.
struct RefusalCase {
  CommandField field;
  std::string text;
  const char* reason;
};

// Each text is run through the command in its field (the other fields hold "0", "1" and "x"), so
// that the reason comes from the compiler's own status and place.
TEST(RefusalTexts, EachRefusedFieldSaysWhyAndWhere) {
  // Places count from 1 and include blanks: in "x+ foo(x)" the name starts at 4. A missing ')' is
  // placed after the last nonblank character, so "exp(-x^2", eight characters long, gives 9 even
  // with blanks behind it. An operand missing after an operator is placed at that operator. Blanks
  // count for the length too: '1' and 199 blanks make 200, over the limit.
  const RefusalCase cases[] = {
      {IntegrandField,  "foo(x)",                 "Unknown function 'foo' at 1"},
      {IntegrandField,  "x+ foo(x)",              "Unknown function 'foo' at 4"},
      {IntegrandField,  "exp(-x^2",               "Missing ')' at 9"},
      {IntegrandField,  "exp(-x^2  ",             "Missing ')' at 9"},
      {IntegrandField,  "(x))",                   "Unmatched ')' at 4"},
      {IntegrandField,  "2x",                     "Missing operator before 'x' at 2"},
      {IntegrandField,  "2 3",                    "Missing operator before '3' at 3"},
      {IntegrandField,  "x^",                     "Missing operand after '^' at 2"},
      {IntegrandField,  "1+",                     "Missing operand after '+' at 2"},
      {IntegrandField,  "0,5",                    "Comma at 2 outside a call (formulas write decimals with '.')"},
      {IntegrandField,  "x*0,5",                  "Comma at 4 outside a call (formulas write decimals with '.')"},
      {IntegrandField,  "",                       "Empty field"},
      {IntegrandField,  "   ",                    "Empty field"},
      {IntegrandField,  "pi",                     "Unknown name 'pi' at 1 (names are case-sensitive: write Pi)"},
      {IntegrandField,  "X^2",                    "Unknown name 'X' at 1 (names are case-sensitive: write x)"},
      {IntegrandField,  "q*x",                    "Unknown name 'q' at 1"},
      {IntegrandField,  "sin (x)",                "Function 'sin' at 1 needs its '(' right after the name"},
      {IntegrandField,  "2*sin",                  "Function 'sin' at 3 needs its '(' right after the name"},
      {IntegrandField,  std::string(200, 'x'),    "Text longer than 199 characters"},
      {IntegrandField,  "sin(x,2)",               "Too many arguments for 'sin' at 6"},
      {IntegrandField,  "pow(x)",                 "Too few arguments for 'pow' at 6"},
      {IntegrandField,  "sin()",                  "Missing argument for 'sin' at 5"},
      {IntegrandField,  "(x+)",                   "Missing operand before ')' at 4"},
      {IntegrandField,  "x+*x",                   "Missing operand before '*' at 3"},
      {IntegrandField,  "x$",                     "Unexpected character '$' at 2"},
      {IntegrandField,  "x\u00b2",                "Unexpected character '\u00b2' at 2"},
      {IntegrandField,  "1e",                     "Malformed number '1e' at 1"},
      {IntegrandField,  "2*..1",                  "Malformed number '..1' at 3"},
      {IntegrandField,  "1e999*x",                "Number '1e999' at 1 is beyond the range of doubles"},
      {UpperLimitField, "foo",                    "Unknown name 'foo' at 1"},
      {UpperLimitField, "Pi*",                    "Missing operand after '*' at 3"},
      {UpperLimitField, "",                       "Empty field"},
      {UpperLimitField, "-inf",                   "Only the lower limit may be -infinity"},
      {UpperLimitField, "1" + std::string(199, ' '), "Text longer than 199 characters"},
      {LowerLimitField, "inf",                    "Only the upper limit may be +infinity"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.text);
    // CommandField indexes this array, so the defaults depend on the order of its values.
    const char* texts[CommandFieldCount] = {"0", "1", "x"};
    texts[c.field] = c.text.c_str();
    const CommandOutcome outcome = EvaluateCommand(texts[LowerLimitField], texts[UpperLimitField], texts[IntegrandField]);
    // These end the whole test on failure, since a reason means little if the command succeeded or
    // refused another field.
    ASSERT_EQ(outcome.end, CommandMessage);
    ASSERT_EQ(outcome.refused_field, c.field);
    EXPECT_EQ(RefusalReason(outcome, c.text.c_str()), c.reason);
    EXPECT_EQ(RefusalLine(outcome, c.text.c_str()), std::string(FieldNames[c.field]) + ": " + c.reason);
  }
}

// A formula deeper than the FPU's eight registers is refused at its end, with the compiler's own
// text and no place.
TEST(RefusalTexts, AFormulaTooComplexForTheFpuGetsTheCompilersText) {
  std::string deep = "sin(x)";
  // Seven rounds give eight sin(x) terms, the first making sin(x)+(sin(x)). Nesting on the right
  // keeps each outer term waiting for the inner sum, so operands pile up.
  for (int term = 1; term < 8; ++term) deep = "sin(x)+(" + deep + ")";
  const CommandOutcome outcome = EvaluateCommand("0", "1", deep.c_str());
  ASSERT_EQ(outcome.end, CommandMessage);
  ASSERT_EQ(outcome.refusal, FpuOverrun);
  EXPECT_EQ(RefusalReason(outcome, deep.c_str()), "FPU overrun, expression too complex");
}

}  // namespace
