// The quantities a quadrature call derives from eps (and omega) before its first integrand call.
#pragma once

// Set-up of the finite and the semi-infinite rule.
struct StepSetUp {
  double safety;  // SafetyFactor as read by this call
  double lambda;  // 1 - ln(safety·eps)
  double delta;   // sqrt(safety·eps): a run may not end while its abscissa fraction exceeds it
  double h0;      // spacing_scale/lambda: point spacing of the first level
  double q;       // exp(h0)
  double r;       // 1/q
  double tau;     // exp((-r)·lambda): truncation factor of the first level
};

// All NaN (after an invalid-operation fault, where it is unmasked) unless lambda is positive and
// finite.
StepSetUp DoubleExponentialSetUp(double eps, double spacing_scale);

// What one step of a run derives from its t-value alone: the growing and the decaying term, so
// that P - M = pi·sinh t (pi/2 for the semi-infinite rule) and P + M the cosh, exp(P - M), and
// the rule's fraction of it (1/(exp(P - M) + 1) for the finite rule, 1/exp(P - M) for the
// semi-infinite one).
struct StepTerms {
  double P, M;
  double growth;  // exp(P - M): +inf beyond the double range
  double fraction;
};

// At eps = 1e-14 exp(P - M) leaves the double range within 27 steps of the finite rule, where
// every run ends, and within 23 of the semi-infinite one. Steps beyond the limit are computed
// and not kept.
constexpr int CachedStepLimit = 32;
// The runs of eight levels: 1 + 1 + 2 + 4 + ... + 64.
constexpr int CachedRunLimit = 128;

// The terms of one run as far as a call has walked it, E = exp(t) of its offset t included.
struct CachedRun {
  bool started;  // E is known
  double E;
  int known;  // steps[0 .. known) are known
  StepTerms steps[CachedStepLimit];
};

// Set-up of the oscillatory rule.
struct FourierSetUp {
  double lambda;  // 1 - ln(0.1·eps)
  double delta;   // sqrt(0.1·eps)
  int n;          // 0.4·lambda truncated toward zero: samples per tail block
  double phi;     // |omega|·(2/pi)
  double s;       // pi/|omega|: spacing of the tail samples
  double beta;    // 2.9/lambda
  double alpha;   // -0.72 - ln(beta·beta·phi)
  double q;       // exp(2·beta)
  double r;       // 1/q
};

// All NaN (after the fault, where it is unmasked) unless lambda is positive and finite and s is
// positive and finite.
FourierSetUp OscillatorySetUp(double eps, double omega);
