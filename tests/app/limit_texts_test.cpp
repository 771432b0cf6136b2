#include <gtest/gtest.h>

#include "app/limit_texts.h"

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

}  // namespace
