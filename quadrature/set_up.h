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
