#include <gtest/gtest.h>

#include <clocale>

#include "app/limit_texts.h"
#include "platform/conversions.h"

namespace {

struct LimitTextCase {
  const char* text;
  int infinity;
};

TEST(LimitTexts, InfinitiesAreSpeltWithOrWithoutSignInAnyCaseAmongBlanks) {
  const LimitTextCase cases[] = {
      {"inf",                 +1},
      {"+inf",                +1},
      {"INF",                 +1},
      {"  Inf  ",             +1},
      {"\u221E",              +1},
      {"+\u221E",             +1},
      {" \u221E ",            +1},
      {"-inf",                -1},
      {"-INF",                -1},
      {"\u2212inf",           -1},
      {"-\u221E",             -1},
      {"\u2212\u221E",        -1},
      {"   -iNf",             -1},
      // The white space of formulas: tab, line feed, vertical tab, form feed, carriage return.
      {"\tinf",               +1},
      {"\t-inf\t",            -1},
      {" \n\v\f\r\u221E\r\n", +1},
      // Everything else is a formula or a number, as before.
      {"",                     0},
      {"   ",                  0},
      {"infinity",             0},
      {"in",                   0},
      {"inff",                 0},
      {"- inf",                0},
      {"+-inf",                0},
      {"--inf",                0},
      {"inf*2",                0},
      {"1e308*10",             0},
      {"\u221E\u221E",         0},
      {"\u2212",               0},
      {"-\tinf",               0},
      {"\x01inf",              0},
      {"inf\x7F",              0},
      {"\xE2\x88",             0},  // the first two bytes of the infinity sign alone
      {"Pi",                   0},
  };
  for (const LimitTextCase& c : cases) EXPECT_EQ(InfinityOfLimitText(c.text), c.infinity) << "'" << c.text << "'";
}

// The toolkit takes the user's LC_CTYPE as the display opens; in Turkish the capital of "i" is
// "İ" and "I" that of a dotless "ı", which no spelling of infinity may depend on.
TEST(LimitTexts, InfinitiesAreReadInAnyCaseOfTheAsciiLettersInATurkishLocale) {
  if (!std::setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale installed";
  const LimitTextCase cases[] = {
      {"INF",          +1},
      {"Inf",          +1},
      {"+INF",         +1},
      {"-INF",         -1},
      {"\u2212INF",    -1},
      {"\u0130NF",      0},  // the dotted capital I is no letter of "inf"
      {"\u0131nf",      0},  // nor the dotless small one
  };
  for (const LimitTextCase& c : cases) EXPECT_EQ(InfinityOfLimitText(c.text), c.infinity) << "'" << c.text << "'";
  std::setlocale(LC_ALL, "C");
}

struct SeparatorCase {
  const char* separator;
  const char* text;
  const char* formula;
};

TEST(LimitTexts, ANumberInTheUsersNotationReachesTheCompilerWithThePoint) {
  const SeparatorCase cases[] = {
      {",",       "0,5",        "0.5"},
      {",",       " -2,25e-1 ", " -2.25e-1 "},
      {",",       ",5",         ".5"},
      {",",       "3,",         "3."},
      {",",       "5e-1",       "5e-1"},
      {",",       "7",          "7"},
      // Not numbers in the user's notation: formulas, which write the point.
      {",",       "0.5",        "0.5"},
      {",",       "Pi/2",       "Pi/2"},
      {",",       "pow(2,3)",   "pow(2,3)"},
      {",",       "1,2,3",      "1,2,3"},
      {",",       "",           ""},
      {"\u066B",  "1\u066B5",   "1.5"},  // a separator of more than one byte
      {".",       "0.5",        "0.5"},
      {".",       "0,5",        "0,5"},
  };
  for (const SeparatorCase& c : cases) {
    DecimalSeparator = c.separator;
    EXPECT_EQ(LimitFormulaText(c.text), c.formula) << "'" << c.text << "' with '" << c.separator << "'";
  }
  DecimalSeparator = UserDecimalSeparator();
}

}  // namespace
