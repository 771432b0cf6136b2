// Double-exponential quadrature over finite and semi-infinite intervals.
//
// Every formula is evaluated in the x87 extended format and rounded to a double exactly where
// its value is stored, passed to the integrand or passed to exp, log, sqrt or fabs; the results
// are reproducible to the last bit. A fault raised inside the integrand leaves the routine at
// once, with the partial values in the caller's locations (the threshold T in *err, and for the
// half-line routines the main sum S in *i), and reaches the caller's fault guard.
//
// eps must be positive with SafetyFactor·eps below e (0.1·eps for IntegrateOscillatory), and
// omega must be nonzero and finite. Outside these limits a routine raises an x87 fault before
// it calls the integrand: zero-divide for eps = 0 or omega = 0, invalid operation for any other
// eps or omega outside them (a negative eps, SafetyFactor·eps at or above e, infinities, NaNs).
// With that fault masked it returns NaN as the integral and as the estimate. Inside the limits
// nothing is checked: an eps close to the upper one makes the spacings so wide that the runs meet
// infinities (an invalid-operation or overflow fault after a few calls), and so does an omega so
// small that pi/|omega| or the decaying factor leaves the double range.
#pragma once

// An integrand: function(x, context) is its value at the double abscissa x, as an extended real;
// context is whatever the function needs besides x, passed through unchanged. A plain function of
// x is an integrand too. A rule calls it as f(x).
struct Integrand {
  long double (*function)(double x, void* context);
  void* context;

  constexpr Integrand() : function(nullptr), context(nullptr) {}  // none yet: not to be called
  constexpr Integrand(long double (*with_context)(double x, void* context), void* given)
      : function(with_context), context(given) {}
  Integrand(long double (*plain)(double x)) : function(CallPlain), context(reinterpret_cast<void*>(plain)) {}

  long double operator()(double x) const { return function(x, context); }

 private:
  static long double CallPlain(double x, void* plain) { return reinterpret_cast<long double (*)(double)>(plain)(x); }
};

// The integrand that calls f(x): a lambda or other callable, which must outlive the integrand.
template <class F>
Integrand IntegrandOf(F& f) {
  return {[](double x, void* context) -> long double { return (*static_cast<F*>(context))(x); }, &f};
}

// Where the semi-infinite rule hands its trace lines, each of length bytes with its "\n": the
// trace writer of standard output (platform/trace.h) unless replaced; unset, they are dropped.
extern void (*QuadratureTrace)(const char* line, int length);

// Read at every call: the level counter must stay below RefinementLimit; SafetyFactor scales eps.
extern int RefinementLimit;
extern double SafetyFactor;

// The integral after each level of the finite rule, as far as Capacity levels, for a caller that
// judges how the levels converge; the rule itself neither reads nor rounds differently for them.
struct LevelSums {
  static constexpr int Capacity = 32;
  int count;
  long double sums[Capacity];
};

// The integral of f over [a, b]; *err receives the signed error estimate (negative when the
// refinement limit was reached before two levels agreed), and *levels, unless null, the integral
// after each level. The terms of its steps depend on eps, SafetyFactor and the x87 control word
// alone: it keeps those of the last such triple for the next call, so two threads must not call it
// at once.
double IntegrateFinite(Integrand f, double a, double b, double eps, double* err, LevelSums* levels = nullptr);

// The integral of a decaying f over [a, +inf) into *i, its error estimate into *err, and its levels
// into *levels unless null. Writes a
// trace of its runs and steps through QuadratureTrace. Keeps the terms of its steps as
// IntegrateFinite does, in a table of its own.
void IntegrateSemiInfinite(Integrand f, double a, double eps, double* i, double* err, LevelSums* levels = nullptr);

// The integral over [a, +inf) of an f oscillating with angular frequency omega.
void IntegrateOscillatory(Integrand f, double a, double omega, double eps, double* i, double* err);
