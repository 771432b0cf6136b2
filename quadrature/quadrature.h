// Double-exponential quadrature over finite and semi-infinite intervals.
#pragma once

// f(x): the integrand at a double abscissa, as an extended real.
typedef long double (*Integrand)(double x);

// Read at every call: the level counter must stay below RefinementLimit; SafetyFactor scales eps.
extern int RefinementLimit;
extern double SafetyFactor;

// The integral of f over [a, b]; *err receives the signed error estimate (negative when the
// refinement limit was reached before two levels agreed).
double IntegrateFinite(Integrand f, double a, double b, double eps, double* err);

// The integral of a decaying f over [a, +inf) into *i, its error estimate into *err.
void IntegrateSemiInfinite(Integrand f, double a, double eps, double* i, double* err);

// The integral over [a, +inf) of an f oscillating with angular frequency omega.
void IntegrateOscillatory(Integrand f, double a, double omega, double eps, double* i, double* err);
