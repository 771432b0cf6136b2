/*
 * Matches limit texts against a table of infinity spellings, and rewrites numbers typed with the
 * user's decimal separator into the notation of formulas.
 */
#include "app/limit_texts.h"

#include <strings.h>

#include <cstring>

#include "compiler/compiler.h"
#include "platform/conversions.h"

namespace {

struct InfinitySpelling {
  const char* text;  // UTF-8
  int sign;
};

const InfinitySpelling InfinitySpellings[] = {
    {"inf",                +1},
    {"+inf",               +1},
    {"\u221E",             +1},
    {"+\u221E",            +1},
    {"-inf",               -1},
    {"\u2212inf",          -1},
    {"-\u221E",            -1},
    {"\u2212\u221E",       -1},
};

}  // namespace

int InfinityOfLimitText(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && IsWhiteSpace(text[length - 1])) --length;
  // Without the length test "in" or an empty text would match "inf", as strncasecmp compares no
  // more than length characters.
  for (const InfinitySpelling& spelling : InfinitySpellings)
    if (std::strlen(spelling.text) == length && strncasecmp(text, spelling.text, length) == 0)
      return spelling.sign;
  return 0;
}

std::string LimitFormulaText(const char* text) {
  std::string formula(text);
  if (DecimalSeparator == "." || !IsNumberText(text)) return formula;
  const std::size_t separator = formula.find(DecimalSeparator);
  // The separator is a string that may exceed one byte, hence its size here; "0,5" becomes "0.5".
  if (separator != std::string::npos) formula.replace(separator, DecimalSeparator.size(), ".");
  return formula;
}
