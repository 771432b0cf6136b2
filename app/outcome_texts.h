// The texts in which the window and the command line show an integral.
#pragma once

#include <string>

#include "app/evaluate_command.h"

// Whether the quadrature converged: it signs the estimate negative when it did not.
bool Converged(const IntegralOutcome& outcome);

// The value with 14 decimals, in the user's notation (0.33333333333333).
std::string ResultText(const IntegralOutcome& outcome);

// The magnitude of an error estimate with two significant digits, in exponent form without "+"
// or leading zeros ("7.3E-1", "6.7E-15"); "0" for zero.
std::string EstimateText(double estimate);

// "Error estimate 6.7E-15 after 53 evaluations", or "Did not converge: error estimate ..."
std::string EstimateLine(const IntegralOutcome& outcome);

// What limited the accuracy of a result ("Singular at the upper limit: x cannot come closer to 3
// than 4.4E-16"); empty when nothing did.
std::string LimitationLine(const IntegralOutcome& outcome);

// The estimate line and, where there is one, the limitation line, joined by separator.
std::string OutcomeLines(const IntegralOutcome& outcome, const char* separator);

// "Read as: exp((-x)^2)": how the compiler read the integrand.
std::string ReadingLine(const std::string& reading);

// "= 5E-21": the value in its shortest form that reads back as the same double, where the result
// text shows fewer than 15 significant digits of it and leaves some out; empty where the result
// text shows all it has.
std::string FullValueLine(const IntegralOutcome& outcome);

// The result field's tooltip: the outcome lines, the reading, and the value in full where the
// result text leaves digits out, one a line.
std::string ResultTooltip(const IntegralOutcome& outcome, const std::string& reading);

// What a unary minus before a "^" in integrand means, for the first such place, with the operand
// as written: "-x^2 is (-x)^2 here; write -(x^2)"; empty where no minus stands so.
std::string NegatedPowerNote(const std::string& integrand);
