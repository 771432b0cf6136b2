// Integrals of the program's own formulas, compiled by its compiler and integrated by the
// checking driver as the Evaluate command integrates them, and what a result must be against a
// reference: the promise of the normal colour, an honest red, the colour a row expects.
#pragma once

#include <string>

#include "platform/code_memory.h"
#include "quadrature/robust.h"
#include "tests/quadrature/integral_case.h"

// A formula compiled onto page, its entry returned.
const unsigned char* Compile(const char* formula, CodePage& page);

// A limit as the program takes it: an infinity spelled out, or a formula run once.
double Limit(const char* text, CodePage& page);

// The program's integrand for the code compiled last by MakeCurrentIntegrand: x set, the code
// called, the value left in ResultSlot returned; its faults are the compiled code's own.
long double CompiledIntegrand(double x);
void MakeCurrentIntegrand(const unsigned char* code);

// The integral of the row's formula between its limits, the half-line rule's trace silenced;
// with page, the integrand's code stays current on it for further calls.
RobustOutcome Integrate(const IntegralCase& c, CodePage& page);
RobustOutcome Integrate(const IntegralCase& c);

Colour ColourOf(const RobustOutcome& outcome);

// Whether a value's error is within what the normal colour promises: max(1e-12·|reference|, 1.5e-14).
bool WithinTolerance(double value, double reference);

// The row and its outcome in a line, for a failure's message.
std::string Describe(const IntegralCase& c, const RobustOutcome& o);

// A value in the normal colour is within the tolerance; one in red has an estimate that covers
// its error; no integral that exists ends in the box; a divergent one never ends in the normal
// colour; none takes more than the budget.
void ExpectRightOrHonest(const IntegralCase& c, const RobustOutcome& o);

// The outcome's colour is the row's and, when red, so is its limitation; where the estimate is within a
// factor of two of the tolerance, where the builds may differ in the last bits, the colour is not
// held.
void ExpectColour(const IntegralCase& c, const RobustOutcome& o);
