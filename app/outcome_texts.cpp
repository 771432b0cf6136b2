/*
 * Turns an integral's outcome into the strings shown to the user. The estimate and limitation
 * lines are built separately and joined by OutcomeLines, and ResultTooltip adds the reading and,
 * where digits were lost, the full value. Numbers are either formatted by FloatToStrF or printed
 * in C notation and passed through ProgramNumber, which applies the user's decimal separator.
 * NegatedPowerNote stands apart: it scans the integrand's raw text with the small operand helpers
 * and needs no outcome. Nothing is remembered between calls.
 */
#include "app/outcome_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compiler/compiler.h"
#include "platform/conversions.h"

// An unordered comparison is false, so a NaN estimate counts as converged, as does zero of either
// sign. The builtin compares without raising the invalid-operation exception that "<" raises on a
// NaN.
bool Converged(const IntegralOutcome& outcome) { return !__builtin_isless(outcome.error_estimate, 0.0); }

// Decimals are fixed at 14, so a small value loses digits here: 5E-21 shows only zeros.
// FullValueLine measures that loss on this same text.
std::string ResultText(const IntegralOutcome& outcome) { return FloatToStrF(outcome.value, ffFixed, 15, 14); }

namespace {

// A number as snprintf prints it in the process's C locale, as the program writes numbers: the
// user's decimal separator, and an exponent without "+" or leading zeros ("7.3E-1").
std::string ProgramNumber(const char* printed) {
  std::string text;
  for (const char* c = printed; *c != '\0'; ++c) {
    if (*c == '.') {
      text += DecimalSeparator;
    } else if (*c == 'e' || *c == 'E') {
      text += 'E';
      // "7.3E-01" keeps its minus, drops the zero and ends as "7.3E-1". The test of exponent[1]
      // spares the last digit, so "E+00" becomes "E0" and not a bare "E".
      const char* exponent = c + 1;
      if (*exponent == '+') ++exponent;
      else if (*exponent == '-') text += *exponent++;
      while (*exponent == '0' && exponent[1] != '\0') ++exponent;
      return text + exponent;
    } else {
      text += *c;
    }
  }
  return text;
}

// A point of the x axis with up to 15 significant digits ("3", "1.57079632", "1E-300").
std::string PointText(double x) {
  // The longest "%.15G" text, such as "-1.23456789012345E-308", takes 22 characters and the
  // terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%.15G", x);
  return ProgramNumber(text);
}

// Where a limitation arose: "the lower limit", "the upper limit", or "x = 0.5" at a cut.
std::string PlaceText(const IntegralOutcome& outcome) {
  switch (outcome.limit_place) {
    case LowerEnd:
      return "the lower limit";
    case UpperEnd:
      return "the upper limit";
    case InsidePoint:
      break;
  }
  return "x = " + PointText(outcome.limit_point);
}

// The digits of a number's text from its first non-zero digit to its last digit before any
// exponent.
int SignificantDigits(const char* text) {
  int digits = 0;
  // Zeros count only once a non-zero digit has been seen: "0.050" gives 2, and a text of zeros
  // alone gives 0.
  for (const char* c = text; *c != '\0' && *c != 'e' && *c != 'E'; ++c)
    if (*c >= '0' && *c <= '9' && (digits > 0 || *c != '0')) ++digits;
  return digits;
}

// The result texts show at most this many significant digits.
constexpr int ResultDigits = 15;

// May return text.size(), so callers check the bound before they index; OperandEnd does so itself.
std::size_t SkipBlanks(const std::string& text, std::size_t k) {
  while (k < text.size() && IsWhiteSpace(text[k])) ++k;
  return k;
}

bool IsNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The end of the parenthesised part that opens at text[open], or npos where it is not closed.
std::size_t GroupEnd(const std::string& text, std::size_t open) {
  // In "((x+1)*2)^2" the depth goes 1, 2, 1, 0, and the index just past the second ")" is
  // returned.
  int depth = 0;
  for (std::size_t k = open; k < text.size(); ++k) {
    if (text[k] == '(') ++depth;
    if (text[k] == ')' && --depth == 0) return k + 1;
  }
  return std::string::npos;
}

// The end of the operand that starts at text[start] (a number, a name, a call or a group, with
// a "!" after it), or npos where none starts there.
std::size_t OperandEnd(const std::string& text, std::size_t start) {
  if (start >= text.size()) return std::string::npos;
  std::size_t end = start;
  const char first = text[start];
  if ((first >= '0' && first <= '9') || first == '.') {
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    // The sign after an "e" belongs to the number, so "2e-3" is one operand and does not end at
    // the minus.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
      ++end;
      if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    }
  } else if (IsNameCharacter(first)) {
    while (end < text.size() && IsNameCharacter(text[end])) ++end;
    // Only a "(" directly after the name makes it a call.
    if (end < text.size() && text[end] == '(') end = GroupEnd(text, end);
  } else if (first == '(') {
    end = GroupEnd(text, start);
  } else {
    return std::string::npos;
  }
  // GroupEnd may have returned npos, which must be ruled out before indexing.
  if (end != std::string::npos && end < text.size() && text[end] == '!') ++end;
  return end;
}

// A "-" at text[k] is a unary minus where no operand ends before it.
bool IsUnaryMinus(const std::string& text, std::size_t k) {
  if (text[k] != '-') return false;
  while (k > 0 && IsWhiteSpace(text[k - 1])) --k;
  // In "2*-x^2" the character before the minus is "*", so it is unary; in "2-x^2" it is "2", so it
  // subtracts.
  return k == 0 || std::strchr("(,+-*/^", text[k - 1]) != nullptr;
}

}  // namespace

std::string FullValueLine(const IntegralOutcome& outcome) {
  if (outcome.value == 0 || !std::isfinite(outcome.value)) return "";
  char shortest[32];
  *std::to_chars(shortest, shortest + sizeof shortest - 1, outcome.value, std::chars_format::scientific).ptr = '\0';
  // For 1/3 the result text shows 14 digits and the shortest form has 16, so the line appears. For
  // 0.5 the text also shows 14, but the shortest form has 1, so nothing was left out.
  const int shown = SignificantDigits(ResultText(outcome).c_str());
  if (shown >= ResultDigits || SignificantDigits(shortest) <= shown) return "";
  *std::to_chars(shortest, shortest + sizeof shortest - 1, outcome.value).ptr = '\0';
  return "= " + ProgramNumber(shortest);
}

std::string ResultTooltip(const IntegralOutcome& outcome, const std::string& reading) {
  const std::string full_value = FullValueLine(outcome);
  return OutcomeLines(outcome, "\n") + "\n" + ReadingLine(reading) + (full_value.empty() ? "" : "\n" + full_value);
}

std::string NegatedPowerNote(const std::string& text) {
  for (std::size_t minus = 0; minus < text.size(); ++minus) {
    if (!IsUnaryMinus(text, minus)) continue;
    const std::size_t operand = SkipBlanks(text, minus + 1);
    const std::size_t operand_end = OperandEnd(text, operand);
    if (operand_end == std::string::npos) continue;
    const std::size_t power = SkipBlanks(text, operand_end);
    if (power >= text.size() || text[power] != '^') continue;
    const std::size_t exponent = SkipBlanks(text, power + 1);
    // An exponent may carry its own sign, which OperandEnd would reject as a start, so it is
    // stepped over here and put back into power_of.
    const bool signed_exponent = exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+');
    const std::size_t exponent_operand = SkipBlanks(text, exponent + (signed_exponent ? 1 : 0));
    const std::size_t exponent_end = OperandEnd(text, exponent_operand);
    if (exponent_end == std::string::npos) continue;
    // The pieces are cut without the blanks between them, so "- x ^ 2" is reported as "-x^2".
    const std::string base = text.substr(operand, operand_end - operand);
    const std::string sign = signed_exponent ? std::string(1, text[exponent]) : "";
    const std::string power_of = sign + text.substr(exponent_operand, exponent_end - exponent_operand);
    return "-" + base + "^" + power_of + " is (-" + base + ")^" + power_of + " here; write -(" + base + "^" +
           power_of + ")";
  }
  return "";
}

std::string EstimateText(double estimate) {
  const double magnitude = std::fabs(estimate);
  // Zero, infinities and NaN have no useful exponent form and take the fixed format instead. The
  // sign is already gone, since it only marks convergence.
  if (magnitude == 0 || !std::isfinite(magnitude)) return FloatToStrF(magnitude, ffFixed, 2, 0);
  char text[ScientificTextSize];
  FormatScientific(magnitude, 1, text);
  return ProgramNumber(text);
}

std::string EstimateLine(const IntegralOutcome& outcome) {
  return (Converged(outcome) ? "Error estimate " : "Did not converge: error estimate ") +
         EstimateText(outcome.error_estimate) + " after " + std::to_string(outcome.evaluations) + " evaluations";
}

std::string LimitationLine(const IntegralOutcome& outcome) {
  switch (outcome.limitation) {
    case NoLimitation:
      break;
    case SingularAtLimit:
      return "Singular at " + PlaceText(outcome) + ": x cannot come closer to " + PointText(outcome.limit_point) +
             " than " + EstimateText(outcome.limit_distance);
    case DivergentAtLimit:
      return "The integral diverges at " + PlaceText(outcome);
    case RoundingAtLimit:
      // For an inside point PlaceText already gives the x value; at a limit it gives only words,
      // so the value follows in parentheses.
      if (outcome.limit_place == InsidePoint) return "The rounding of x near " + PlaceText(outcome) + " limits the accuracy";
      return "The rounding of x next to " + PlaceText(outcome) + " (" + PointText(outcome.limit_point) +
             ") limits the accuracy";
    case BudgetSpent:
      return "The parts of the interval still disagree after " + std::to_string(outcome.evaluations) +
             " evaluations";
    case EveryValueZero:
      return "Every sample was zero: something narrower than the samples' spacing could lie between them";
    case SlowTail:
      return "The tail decays too slowly: its far terms stay above the tolerance";
    case PartsCancel:
      return "Parts of the integral far larger than its value cancel: their rounding exceeds the tolerance";
    case OscillationUnresolved:
      if (outcome.omega == 0) return "The tail neither decays nor oscillates regularly";
      return "The tail oscillates with frequency " + PointText(outcome.omega) +
             ", but the oscillatory rule did not converge";
  }
  return "";
}

std::string OutcomeLines(const IntegralOutcome& outcome, const char* separator) {
  const std::string limitation = LimitationLine(outcome);
  return EstimateLine(outcome) + (limitation.empty() ? "" : separator + limitation);
}

std::string ReadingLine(const std::string& reading) { return "Read as: " + reading; }
