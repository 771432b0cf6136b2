#include "app/outcome_texts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/conversions.h"

bool Converged(const IntegralOutcome& outcome) { return !__builtin_isless(outcome.error_estimate, 0.0); }

std::string ResultText(const IntegralOutcome& outcome) { return FloatToStrF(outcome.value, ffFixed, 15, 14); }

std::string EstimateText(double estimate) {
  const double magnitude = std::fabs(estimate);
  if (magnitude == 0 || !std::isfinite(magnitude)) return FloatToStrF(magnitude, ffFixed, 2, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%.1E", magnitude);  // "7.3E-01" in the process's C locale
  char* exponent = std::strchr(text, 'E');
  *exponent = '\0';
  std::string mantissa(text);
  mantissa.replace(1, 1, DecimalSeparator);
  return mantissa + "E" + std::to_string(std::atoi(exponent + 1));
}

std::string EstimateLine(const IntegralOutcome& outcome) {
  return (Converged(outcome) ? "Error estimate " : "Did not converge: error estimate ") +
         EstimateText(outcome.error_estimate) + " after " + std::to_string(outcome.evaluations) + " evaluations";
}

std::string ReadingLine(const std::string& reading) { return "Read as: " + reading; }
