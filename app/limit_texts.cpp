#include "app/limit_texts.h"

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

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the first length bytes of text are spelling in any case of the ASCII letters: the
// letters of the user's locale fold otherwise (in Turkish "I" is the capital of a dotless i).
bool SpellsIgnoringCase(const char* text, std::size_t length, const char* spelling) {
  if (std::strlen(spelling) != length) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (AsciiLower(text[i]) != spelling[i]) return false;
  return true;
}

}  // namespace

int InfinityOfLimitText(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && IsWhiteSpace(text[length - 1])) --length;
  for (const InfinitySpelling& spelling : InfinitySpellings)
    if (SpellsIgnoringCase(text, length, spelling.text)) return spelling.sign;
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
