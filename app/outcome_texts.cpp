#include "app/outcome_texts.h"

#include <cmath>
#include <cstdio>

#include "platform/conversions.h"

bool Converged(const IntegralOutcome& outcome) { return !__builtin_isless(outcome.error_estimate, 0.0); }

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

}  // namespace

std::string EstimateText(double estimate) {
  const double magnitude = std::fabs(estimate);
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
