/*
 * Turns a refused field's text and the offset where the compiler stopped into a sentence that
 * names the cause and, for most causes, the place. RefusalLine puts the field's name before
 * RefusalReason, which picks a helper by the compile status. The helpers read the text again
 * around the offset: the token there, the last character before it that is no blank, and the
 * innermost parenthesis still open. Offsets count from 0 throughout, and Place turns them into the
 * user's count from 1 as the message is built.
 */
#include "app/refusal_texts.h"

#include <charconv>
#include <cstring>
#include <strings.h>
#include <vector>

#include "mathlib/mathlib.h"

// The order must follow CommandField, since RefusalLine indexes the array with refused_field.
const char* const FieldNames[CommandFieldCount] = {
    "Lower limit",
    "Upper limit",
    "Integrand",
};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// strchr also finds the terminating zero, so without the first test '\0', which stands for no
// character here, would pass as an operator.
bool IsBinaryOperatorCharacter(char c) { return c != '\0' && std::strchr("+-*/^", c) != nullptr; }
// A postfix '!' ends an operand but cannot start one, and '(' starts one but cannot end it; two
// operands side by side are recognised by this difference.
bool EndsOperand(char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == ')' || c == '!'; }
bool StartsOperand(char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '('; }

// A place in a text counted from 1, as a user counts the characters.
std::string Place(std::size_t offset) { return " at " + std::to_string(offset + 1); }

// The token that starts at offset as a user sees it: a name, a number with its exponent, one
// character (all the bytes of a UTF-8 one).
std::string TokenAt(const std::string& text, std::size_t offset) {
  std::size_t end = offset;
  // An offset at the end of the text gives an empty token, which callers must allow for before
  // they read its first character.
  if (end >= text.size()) return "";
  const char first = text[end];
  if (IsLetter(first)) {
    while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]))) ++end;
  } else if (IsDigit(first) || first == '.') {
    // A sign belongs to the number only right after e or E: "1e+5" is one token, while "1+5" gives
    // "1". Letters are taken too, so "2x" is shown whole.
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || IsLetter(text[end]) ||
                                 ((text[end] == '+' || text[end] == '-') && (text[end - 1] == 'e' || text[end - 1] == 'E'))))
      ++end;
  } else {
    ++end;
    // Continuation bytes have the form 10xxxxxx; taking them along keeps a message from ending in
    // half a character.
    if (static_cast<unsigned char>(first) >= 0x80)
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(offset, end - offset);
}

// The last character before offset that is no blank, or '\0'.
char CharacterBefore(const std::string& text, std::size_t offset) {
  while (offset > 0)
    if (!IsWhiteSpace(text[--offset])) return text[offset];
  return '\0';
}

// The length of text without its trailing blanks.
std::size_t TrimmedLength(const std::string& text) {
  std::size_t length = text.size();
  while (length > 0 && IsWhiteSpace(text[length - 1])) --length;
  return length;
}

// The name of the call whose "(" is the innermost one still open before offset: "" in a group
// or outside every parenthesis (*in_call false then).
std::string OpenCallName(const std::string& text, std::size_t offset, bool* in_call) {
  std::vector<std::size_t> open;
  // The stack holds the offsets of the open parentheses. In "max(1,(2)" the '(' at 3 and at 6 are
  // pushed and the ')' pops 6, which leaves 3 and the name "max". A ')' with nothing open is
  // ignored.
  for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
    if (text[k] == '(') open.push_back(k);
    if (text[k] == ')' && !open.empty()) open.pop_back();
  }
  *in_call = false;
  if (open.empty()) return "";
  std::size_t start = open.back();
  while (start > 0 && (IsLetter(text[start - 1]) || IsDigit(text[start - 1]))) --start;
  *in_call = start < open.back();
  return text.substr(start, open.back() - start);
}

bool IsFunctionName(const std::string& name) {
  return FindFunction(name.c_str()) >= 0 || FindExternalFunction(name.c_str()) >= 0;
}

// A name of the language that is name in other letter cases ("Pi" for "pi"); "" when none is.
std::string NameInOtherCase(const std::string& name) {
  const auto matches = [&](const char* known) { return *known != '\0' && strcasecmp(known, name.c_str()) == 0; };
  for (const NamedValue& constant : ConstantTable)
    if (matches(constant.name)) return constant.name;
  for (const NamedValue& variable : VariableTable)
    if (matches(variable.name)) return variable.name;
  for (const char* function : FunctionTable)
    if (matches(function)) return function;
  for (const ExternalFunction& function : ExternalFunctionTable)
    if (matches(function.name)) return function.name;
  return "";
}

// A function's name is looked for first: it is known, so what it lacks is the parenthesis, not
// another spelling.
std::string UnknownNameReason(const std::string& text, std::size_t offset) {
  const std::string name = TokenAt(text, offset);
  if (IsFunctionName(name)) return "Function '" + name + "'" + Place(offset) + " needs its '(' right after the name";
  const std::string other_case = NameInOtherCase(name);
  if (!other_case.empty())
    return "Unknown name '" + name + "'" + Place(offset) + " (names are case-sensitive: write " + other_case + ")";
  return "Unknown name '" + name + "'" + Place(offset);
}

std::string MisplacedOperatorReason(const std::string& text, std::size_t offset) {
  const std::string token = TokenAt(text, offset);
  // The size test keeps token[0] from being read as an operator when the token is empty or longer
  // than one byte.
  if (token.size() == 1 && IsBinaryOperatorCharacter(token[0])) return "Missing operand before '" + token + "'" + Place(offset);
  return "Unexpected character '" + token + "'" + Place(offset);
}

std::string UnmatchedParenthesisReason(const std::string& text, std::size_t offset) {
  if (offset < text.size() && text[offset] == ')') return "Unmatched ')'" + Place(offset);
  // The missing ')' is placed just after the last character that is no blank: "sin(x  " has a
  // trimmed length of 5, so the message says 6.
  return "Missing ')'" + Place(TrimmedLength(text));
}

std::string NumberReason(const std::string& number, std::size_t offset) {
  double value;
  const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), value);
  // Both tests are needed: "1e999" is read to its end and found out of range, whereas "1.2.3"
  // stops at the second point and is malformed. value is never used, only how the reading ended.
  if (read.ec == std::errc::result_out_of_range && read.ptr == number.data() + number.size())
    return "Number '" + number + "'" + Place(offset) + " is beyond the range of doubles";
  return "Malformed number '" + number + "'" + Place(offset);
}

// Tries the specific causes in turn, and the first that fits gives the message, so the order of
// the tests matters.
std::string SyntaxErrorReason(const std::string& text, std::size_t offset) {
  if (TrimmedLength(text) == 0) return "Empty field";
  const std::string token = TokenAt(text, offset);
  const char character = token.empty() ? '\0' : token[0];
  const char before = CharacterBefore(text, offset);
  bool in_call;
  const std::string call = OpenCallName(text, offset, &in_call);
  // The innermost parenthesis decides: in "max((1,2" the comma stands in a group, so it counts as
  // outside a call although max is still open.
  if (character == ',') {
    if (in_call) return "Too many arguments for '" + call + "'" + Place(offset);
    return "Comma" + Place(offset) + " outside a call (formulas write decimals with '.')";
  }
  // What stands before the ')' tells the cases apart: "max(1,)" lacks an argument, "max(1)" has
  // too few, and "(2+)" or "sin(2+)" lacks an operand.
  if (character == ')') {
    if (in_call && (before == '(' || before == ',')) return "Missing argument for '" + call + "'" + Place(offset);
    if (in_call && EndsOperand(before)) return "Too few arguments for '" + call + "'" + Place(offset);
    return "Missing operand before ')'" + Place(offset);
  }
  // Holds when the operator is the last character that is no blank: in "2+ " it is at offset 1 and
  // the trimmed length is 2.
  if (IsBinaryOperatorCharacter(character) && TrimmedLength(text) == offset + 1)
    return "Missing operand after '" + token + "'" + Place(offset);
  // Must come before the number test, or the second number in "2 3" would be called malformed
  // instead of lacking an operator before it.
  if (StartsOperand(character) && EndsOperand(before)) return "Missing operator before '" + token + "'" + Place(offset);
  if (IsDigit(character) || character == '.') return NumberReason(token, offset);
  return std::string(CompileStatusText[SyntaxError]) + Place(offset);
}

}  // namespace

std::string RefusalReason(const CommandOutcome& outcome, const char* field_text) {
  const std::string text = field_text;
  // Length is tested before the outcome's position or status is looked at, so an overlong text
  // gets this reason whatever they hold.
  if (text.size() > LongestFieldText) return "Text longer than " + std::to_string(LongestFieldText) + " characters";
  const std::size_t offset = static_cast<std::size_t>(outcome.position);
  switch (outcome.refusal) {
    case NoError:
      // A limit that spells the other side's infinity.
      return outcome.refused_field == LowerLimitField ? "Only the upper limit may be +infinity"
                                                      : "Only the lower limit may be -infinity";
    case SyntaxError:
      return SyntaxErrorReason(text, offset);
    case UnknownVariable:
      return UnknownNameReason(text, offset);
    case UnknownFunction:
      return "Unknown function '" + TokenAt(text, offset) + "'" + Place(offset);
    case InvalidOperator:
      return MisplacedOperatorReason(text, offset);
    case UnmatchedParenthesis:
      return UnmatchedParenthesisReason(text, offset);
    case FpuOverrun:
      break;  // found at the end of the text, wherever the depth arose
  }
  // Reached for a depth overrun and for a status without a case above; the fixed text is given
  // without a place.
  return CompileStatusText[outcome.refusal];
}

std::string RefusalLine(const CommandOutcome& outcome, const char* field_text) {
  return std::string(FieldNames[outcome.refused_field]) + ": " + RefusalReason(outcome, field_text);
}
