// The formula as the compiler read it: fully parenthesised, from the compiler's own steps, and
// compiled again it gives the formula's own code and constants.
#include <gtest/gtest.h>

#include <string>

#include "compiler/reading.h"
#include "tests/compiler/compiled_code.h"

namespace {

// Checks the compiler's reading of a formula against text written out by hand. Each case goes
// through CompileReading, which yields a status and the reading; the first test then hands that
// result to ExpectReadingCompilesAlike, while the others stop at comparing text. Formulas that
// fail to compile must leave the reading empty.
struct ReadingCase {
  const char* formula;
  const char* reading;
};

TEST(Reading, ShowsHowTheCompilerGroupedTheFormulaAndCompilesToItsCode) {
  // A sign binds tighter than ^, so -x^2 reads as (-x)^2 and only written parentheses give -(x^2).
  // Redundant groups and a unary plus vanish, but the group in (x)! stays, and numbers keep their
  // spelling, as in 1.50E-1.
  const ReadingCase cases[] = {
      {"exp(-x^2)",          "exp((-x)^2)"},
      {"-x^2",               "(-x)^2"},
      {"-(x^2)",             "-(x^2)"},
      {"x^2",                "x^2"},
      {" x ^ 2 ",            "x^2"},
      {"2+3*x",              "2+(3*x)"},
      {"1-2-x",              "(1-2)-x"},
      {"2^3^x",              "2^(3^x)"},
      {"x/y*z",              "(x/y)*z"},
      {"(x)",                "x"},
      {"((x+1))",            "x+1"},
      {"+x",                 "x"},
      {"--x",                "--x"},
      {"-(-x)",              "-(-x)"},
      {"-x!",                "-x!"},
      {"(x)!",               "(x)!"},
      {"(x+1)!^2",           "((x+1)!)^2"},
      {"3!",                 "3!"},
      {"-sin(x)",            "-sin(x)"},
      {"sin(x)!",            "sin(x)!"},
      {"-sin(1)",            "-sin(1)"},
      {"(sin(1))!",          "(sin(1))!"},
      {"atan2(x+1, -y)",     "atan2(x+1,-y)"},
      {"pow(2,x)*lngamma(x)", "pow(2,x)*lngamma(x)"},
      {"2*-x",               "2*(-x)"},
      {"2^-x^2",             "2^((-x)^2)"},
      {"Pi*e/one",           "(Pi*e)/one"},
      {"1.50E-1+.5",         "1.50E-1+.5"},
      {"sqrt(abs(x-1/2))",   "sqrt(abs(x-(1/2)))"},
  };
  for (const ReadingCase& c : cases) {
    const ReadCompilation original = CompileReading(c.formula);
    // ASSERT ends the test here, so no reading is compared after a failed compilation.
    ASSERT_EQ(original.status, NoError) << c.formula;
    EXPECT_EQ(original.reading, c.reading) << c.formula;
    ExpectReadingCompilesAlike(c.formula, original);
  }
}

TEST(Reading, AFormulaThatDoesNotCompileHasNone) {
  // In "2 3" and "x)" the error comes only after a complete operand, whose partial reading must
  // not survive.
  for (const char* formula : {"", "2+", "sin(x", "q*x", "foo(x)", "2 3", "x)"}) {
    const ReadCompilation compilation = CompileReading(formula);
    EXPECT_NE(compilation.status, NoError) << formula;
    EXPECT_EQ(compilation.reading, "") << formula;
  }
}

// Formulas of nearly 199 characters whose readings add the most parentheses read in full. Such
// a reading nests deeper than the 80 levels the compiler takes, so it is not compiled again.
TEST(Reading, LongFormulasReadInFull) {
  std::string sums = "1", sums_read = "1", powers = "2", powers_read = "1";
  for (int k = 0; k < 98; ++k) {
    // + groups from the left, so each step wraps all that came before: 1+1, then (1+1)+1. The bare
    // first 1 gets no parentheses. After 98 steps the formula has 197 characters.
    sums_read = (k == 0 ? sums_read : "(" + sums_read + ")") + "+1";
    sums += "+1";
  }
  for (int k = 0; k < 60; ++k) powers += "^1";
  // ^ groups from the right, so this builds from the innermost power outwards: 1^1, then 1^(1^1),
  // up to 60 ones, matching the 60 appended above.
  for (int k = 0; k < 59; ++k) powers_read = "1^" + (k == 0 ? powers_read : "(" + powers_read + ")");
  powers_read = "2^(" + powers_read + ")";
  const std::string negations = std::string(70, '-') + "x";
  // The cases hold only pointers into these strings, which must stay alive and unchanged until the
  // loop ends.
  const ReadingCase cases[] = {
      {sums.c_str(),      sums_read.c_str()},
      {powers.c_str(),    powers_read.c_str()},
      {negations.c_str(), negations.c_str()},
  };
  for (const ReadingCase& c : cases) {
    const ReadCompilation original = CompileReading(c.formula);
    ASSERT_EQ(original.status, NoError) << c.formula;
    EXPECT_EQ(original.reading, c.reading) << c.formula;
  }
}

// A literal of length characters that reads as 1: "1.000...0".
std::string LiteralOfOne(std::size_t length) { return "1." + std::string(length - 2, '0'); }

// A reading holds ReadingSize bytes with its NUL. Longer formulas, a product of long literals
// among them, compile as any other and have no reading; reading them writes nothing past the
// reading's buffer (the sanitizer build checks that), however long they are.
TEST(Reading, AFormulaWhoseReadingDoesNotFitHasNoneWhateverItsLength) {
  const std::string fits = LiteralOfOne(1020) + "*-(" + LiteralOfOne(1021) + ")";
  const std::string fits_read = LiteralOfOne(1020) + "*(-(" + LiteralOfOne(1021) + "))";
  ASSERT_EQ(fits_read.size(), ReadingSize - 1);
  // The negation's group fits, the product's does not.
  const std::string one_more = LiteralOfOne(1021) + "*-(" + LiteralOfOne(1021) + ")";
  // The operands fit, the negation's group goes past the buffer, a further operand does not fit.
  const std::string negated_pair = LiteralOfOne(1023) + "*-(" + LiteralOfOne(1023) + ")*";
  const std::string longer = negated_pair + LiteralOfOne(2108 - negated_pair.size());
  const std::string longest = negated_pair + LiteralOfOne(10000 - negated_pair.size());
  ASSERT_EQ(longer.size(), 2108u);
  ASSERT_EQ(longest.size(), 10000u);
  const ReadingCase cases[] = {
      {fits.c_str(),     fits_read.c_str()},
      {one_more.c_str(), ""},
      {longer.c_str(),   ""},
      {longest.c_str(),  ""},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(std::string(c.formula).size());
    const ReadCompilation original = CompileReading(c.formula);
    ASSERT_EQ(original.status, NoError);
    EXPECT_EQ(original.reading, c.reading);
  }
  ExpectReadingCompilesAlike(fits, CompileReading(fits));
}

}  // namespace
